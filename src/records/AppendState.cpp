/*
 * Reads and writes a versioned append state kept as one field of a zip extra block, where each
 * field is a 16-bit id, a 16-bit payload length and the payload, all little-endian. The payload is
 * a version byte, seven 32-bit values, a prefix-length byte and the prefix. find decodes the field
 * with kFieldId. storeIn rebuilds the block with every other field in its order and the new state
 * field last.
 */
#include "records/AppendState.h"

#include <QtEndian>

namespace {
constexpr quint8 kVersion = 1;
// A version byte, seven 4-byte values and the prefix-length byte make 30 bytes, the last of them
// at offset 29.
constexpr int kFixedSize = 1 + 7 * 4 + 1;

quint16 u16(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

void put16(QByteArray& bytes, quint16 value) {
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void put32(QByteArray& bytes, quint32 value) {
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

std::optional<AppendState> decode(const QByteArray& payload) {
    if (payload.size() < kFixedSize || static_cast<quint8>(payload.at(0)) != kVersion) {
        return std::nullopt;
    }
    const int prefixLength = static_cast<quint8>(payload.at(kFixedSize - 1));
    // The size must match exactly: a 5-byte prefix needs a 35-byte payload, so any extra or
    // missing byte rejects the whole state.
    if (payload.size() != kFixedSize + prefixLength) {
        return std::nullopt;
    }
    AppendState state;
    state.headCompressed = u32(payload, 1);
    state.headSize = u32(payload, 5);
    state.headCrc = u32(payload, 9);
    state.tailCompressed = u32(payload, 13);
    state.tailSize = u32(payload, 17);
    state.tailCrc = u32(payload, 21);
    state.nextRow = u32(payload, 25);
    state.prefix = payload.mid(kFixedSize, prefixLength);
    return state;
}

// Calls `visit(id, start, length)` for each field; stops at a field that runs past the end.
template <typename Visit> void eachField(const QByteArray& extra, Visit visit) {
    qsizetype at = 0;
    // Fewer than four remaining bytes cannot hold a field header, so they are skipped.
    while (at + 4 <= extra.size()) {
        const quint16 id = u16(extra, at);
        const quint16 length = u16(extra, at + 2);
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
            // A later field with the same id overwrites an earlier result, so the last one found
            // decides.
            found = decode(extra.mid(start + 4, length - 4));
        }
    });
    return found;
}

QByteArray AppendState::storeIn(const QByteArray& extra) const {
    QByteArray kept;
    eachField(extra, [&](quint16 id, qsizetype start, qsizetype length) {
        if (id != kFieldId) {
            // Fields are copied whole, header included; bytes after a field that runs past the end
            // are not copied.
            kept.append(extra.mid(start, length));
        }
    });
    QByteArray payload;
    payload.append(static_cast<char>(kVersion));
    for (const quint32 value :
         {headCompressed, headSize, headCrc, tailCompressed, tailSize, tailCrc, nextRow}) {
        put32(payload, value);
    }
    payload.append(static_cast<char>(prefix.size()));
    payload.append(prefix);
    put16(kept, kFieldId);
    put16(kept, static_cast<quint16>(payload.size()));
    return kept + payload;
}
