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
    // The head signed right after this record when the link comes from its store; a link read
    // back later carries the file's newest head, which signs a later record.
    SealHead head;

    // Whether `head` is the one the station signed right after this record, so that it can be
    // checked together with it.
    bool signsItself() const {
        return head.sealed == seq && head.lastRow == row && head.lastSeal == seal;
    }
};
