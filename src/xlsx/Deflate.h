#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Raw deflate pieces that can be laid end to end: each one starts without reference to what
// came before and ends on a byte boundary, so a piece can later be cut off and replaced by others
// without touching the pieces in front of it. Also the zip checksum, including the combination
// of two checksums without the data.
class Deflate {
public:
    enum class End { MoreFollows, Last };

    static QByteArray segment(QByteArrayView data, End end);
    // The text of a piece that ends the stream; nothing when the bytes are not such a piece.
    static std::optional<QByteArray> inflate(QByteArrayView compressed);
    static quint32 crc(QByteArrayView data, quint32 start = 0);
    // The checksum of A followed by B from the checksums of both and the length of B.
    static quint32 crcCombine(quint32 first, quint32 second, qint64 secondLength);
};
