#pragma once

#include "platform/StationKey.h"
#include "records/RecordSeal.h"

#include <QByteArray>

// The head of a record file's seal chain, signed by the station that sealed the last record:
// where the chain starts, how many records it holds and the seal of the last, so that a record
// taken off the end shows as well as one changed in the middle.
struct SealHead {
    StationKey::PublicKey station{};
    // The row id of the first sealed record; the records before it were stored unsealed (by an
    // older program), and there were `olderRows` of them when the chain began.
    qint64 firstRow = 0;
    qint64 olderRows = 0;
    qint64 sealed = 0;
    qint64 lastRow = 0;
    RecordSeal::Seal lastSeal{};
    StationKey::Signature signature{};

    // What the station signs: the ASCII text "tester record seal head 1", the station's public
    // key, then firstRow, olderRows, sealed and lastRow as 8 bytes each (two's complement,
    // big-endian), then the last seal.
    QByteArray signedBytes() const;
    bool signatureHolds(const StationKey::PublicKey& key) const;
};
