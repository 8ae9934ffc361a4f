#pragma once

#include "records/SealHead.h"

#include <QString>

// One record's place in its record file's seal chain, taken in the transaction that stored it,
// so that a copy of the record sent elsewhere (the central database) can be checked against the
// station's signature without the file: the chain it belongs to, its number and row id there,
// the seal before it and its own, and the head the station signed after sealing it.
struct SealLink {
    // Names the chain wherever its records are copied (32 random hex digits, kept in the file's
    // head), since a station may write to several record files over time and each has a chain
    // of its own.
    QString chain;
    qint64 seq = 0;
    qint64 row = 0;
    RecordSeal::Seal previous{};
    RecordSeal::Seal seal{};
    // Its `sealed`, `lastRow` and `lastSeal` are this record's seq, row and seal.
    SealHead head;
};
