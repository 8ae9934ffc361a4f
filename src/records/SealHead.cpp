/*
 * Builds the exact byte string that a seal head's signature covers, and checks that signature
 * against a given public key through StationKey::verify.
 */
#include "records/SealHead.h"

namespace {
// Writes the number as eight bytes, most significant first; the cast keeps negatives in two's
// complement, so 1 gives seven zero bytes then 01, and -1 gives eight FF bytes.
void appendNumber(QByteArray& bytes, qint64 number) {
    const auto value = static_cast<quint64>(number);
    for (int shift = 56; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
    }
}
} // namespace

QByteArray SealHead::signedBytes() const {
    QByteArray bytes("tester record seal head 1");
    bytes.append(reinterpret_cast<const char*>(station.data()), qsizetype(station.size()));
    appendNumber(bytes, firstRow);
    appendNumber(bytes, olderRows);
    appendNumber(bytes, sealed);
    appendNumber(bytes, lastRow);
    bytes.append(reinterpret_cast<const char*>(lastSeal.data()), qsizetype(lastSeal.size()));
    return bytes;
}

bool SealHead::signatureHolds(const StationKey::PublicKey& key) const {
    return StationKey::verify(key, signedBytes(), signature);
}
