#include "xlsx/AppendState.h"

#include "xlsx/LittleEndian.h"

namespace {
constexpr quint8 kVersion = 1;
constexpr int kFixedSize = 1 + 7 * 4 + 1;

std::optional<AppendState> decode(const QByteArray& payload) {
    if (payload.size() < kFixedSize || static_cast<quint8>(payload.at(0)) != kVersion) {
        return std::nullopt;
    }
    const int prefixLength = static_cast<quint8>(payload.at(kFixedSize - 1));
    if (payload.size() != kFixedSize + prefixLength) {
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
    state.prefix = payload.mid(kFixedSize, prefixLength);
    return state;
}

// Calls `visit(id, start, length)` for each field; stops at a field that runs past the end.
template <typename Visit> void eachField(const QByteArray& extra, Visit visit) {
    qsizetype at = 0;
    while (at + 4 <= extra.size()) {
        const quint16 id = LittleEndian::u16(extra, at);
        const quint16 length = LittleEndian::u16(extra, at + 2);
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
    payload.append(static_cast<char>(prefix.size()));
    payload.append(prefix);
    LittleEndian::put16(kept, kFieldId);
    LittleEndian::put16(kept, static_cast<quint16>(payload.size()));
    return kept + payload;
}
