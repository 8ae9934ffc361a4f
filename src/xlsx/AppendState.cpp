/*
 * Encodes AppendState as one zip extra field and finds it again. After the four-byte field header
 * come a version byte, seven 32-bit values, in version 2 a 64-bit row tag, then a byte holding the
 * prefix length and the prefix itself. find decodes the last field carrying kFieldId, so an
 * unreadable last copy yields nothing even when an earlier copy was good. storeIn always writes
 * version 2 and places it after the other fields it keeps.
 */
#include "xlsx/AppendState.h"

#include "xlsx/LittleEndian.h"

namespace {
// Version 1 had no row tag; such a state still appends, its last row untagged.
constexpr quint8 kUntaggedVersion = 1;
constexpr quint8 kVersion = 2;
// 1 version byte + 7 × 4 + 1 length byte = 30. Version 2 adds the 8-byte row tag at offset 29,
// giving 38, so the length byte is always the last fixed byte.
constexpr int kUntaggedFixedSize = 1 + 7 * 4 + 1;
constexpr int kFixedSize = kUntaggedFixedSize + 8;

int fixedSizeOf(quint8 version) {
    switch (version) {
    case kUntaggedVersion:
        return kUntaggedFixedSize;
    case kVersion:
        return kFixedSize;
    default:
        // 0 marks an unknown version, which decode rejects.
        return 0;
    }
}

std::optional<AppendState> decode(const QByteArray& payload) {
    const int fixedSize = payload.isEmpty() ? 0 : fixedSizeOf(static_cast<quint8>(payload.at(0)));
    if (fixedSize == 0 || payload.size() < fixedSize) {
        return std::nullopt;
    }
    const int prefixLength = static_cast<quint8>(payload.at(fixedSize - 1));
    // The size must match exactly: a version 2 state with a 2-byte prefix is 38 + 2 = 40 bytes,
    // with byte 37 equal to 2; one byte more or less makes it unreadable.
    if (payload.size() != fixedSize + prefixLength) {
        return std::nullopt;
    }
    AppendState state;
    state.headCompressed = LittleEndian::u32(payload, 1);
    state.headSize = LittleEndian::u32(payload, 5);
    state.headCrc = LittleEndian::u32(payload, 9);
    state.tailCompressed = LittleEndian::u32(payload, 13);
    state.tailSize = LittleEndian::u32(payload, 17);
    state.tailCrc = LittleEndian::u32(payload, 21);
    state.nextRow = LittleEndian::u32(payload, 25);
    if (fixedSize == kFixedSize) {
        state.rowTag = LittleEndian::u64(payload, 29);
    }
    state.prefix = payload.mid(fixedSize, prefixLength);
    return state;
}

// Calls `visit(id, start, length)` for each field; stops at a field that runs past the end.
template <typename Visit> void eachField(const QByteArray& extra, Visit visit) {
    qsizetype at = 0;
    while (at + 4 <= extra.size()) {
        const quint16 id = LittleEndian::u16(extra, at);
        const quint16 length = LittleEndian::u16(extra, at + 2);
        // A field whose length runs past the end stops the walk; that field and anything after it
        // are neither found by find nor kept by storeIn.
        if (at + 4 + length > extra.size()) {
            return;
        }
        visit(id, at, 4 + length);
        at += 4 + length;
    }
}
} // namespace

std::optional<AppendState> AppendState::find(const QByteArray& extra) {
    std::optional<AppendState> found;
    eachField(extra, [&](quint16 id, qsizetype start, qsizetype length) {
        if (id == kFieldId) {
            found = decode(extra.mid(start + 4, length - 4));
        }
    });
    return found;
}

QByteArray AppendState::storeIn(const QByteArray& extra) const {
    QByteArray kept;
    eachField(extra, [&](quint16 id, qsizetype start, qsizetype length) {
        if (id != kFieldId) {
            kept.append(extra.mid(start, length));
        }
    });
    QByteArray payload;
    payload.append(static_cast<char>(kVersion));
    for (const quint32 value :
         {headCompressed, headSize, headCrc, tailCompressed, tailSize, tailCrc, nextRow}) {
        LittleEndian::put32(payload, value);
    }
    LittleEndian::put64(payload, rowTag);
    // A single byte carries the prefix length, so the prefix must stay within 255 bytes to be read
    // back.
    payload.append(static_cast<char>(prefix.size()));
    payload.append(prefix);
    LittleEndian::put16(kept, kFieldId);
    LittleEndian::put16(kept, static_cast<quint16>(payload.size()));
    return kept + payload;
}
