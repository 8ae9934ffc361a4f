/*
 * Builds each deflate piece with a fresh DeflateWriter, so a piece refers to nothing before it.
 * Inflates a piece only when it ends the stream exactly at its last byte, and wraps zlib's
 * checksum functions.
 */
#include "xlsx/Deflate.h"

#include "xlsx/DeflateWriter.h"

#include <zlib.h>

QByteArray Deflate::segment(QByteArrayView data, End end) {
    QByteArray out;
    {
        DeflateWriter writer([&out](QByteArrayView piece) { out.append(piece); });
        writer.write(data);
        writer.fullFlush();
    }
    if (end == End::Last) {
        // A final stored block of no bytes closes the stream: 1 (final) 00 (stored), aligned,
        // then LEN 0 and its complement.
        out.append("\x01\x00\x00\xff\xff", 5);
    }
    return out;
}

std::optional<QByteArray> Deflate::inflate(QByteArrayView compressed) {
    z_stream stream{};
    // -15 selects raw deflate, with no zlib header or trailer.
    if (inflateInit2(&stream, -15) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    QByteArray out;
    char buffer[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = ::inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        // If the input is used up, the output buffer has room and the stream has not ended, the
        // bytes stop before a final block. result stays Z_OK, so the piece is rejected.
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            break;
        }
    }
    // Bytes left over after the end of the stream also cause the piece to be rejected.
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole ? std::optional<QByteArray>(out) : std::nullopt;
}

quint32 Deflate::crc(QByteArrayView data, quint32 start) {
    uLong value = start;
    const auto* bytes = reinterpret_cast<const Bytef*>(data.data());
    qint64 left = data.size();
    while (left > 0) {
        // zlib takes a uInt length, so long data goes in chunks of at most 2^30 bytes.
        const uInt chunk = static_cast<uInt>(std::min<qint64>(left, 1 << 30));
        value = ::crc32(value, bytes, chunk);
        bytes += chunk;
        left -= chunk;
    }
    return static_cast<quint32>(value);
}

quint32 Deflate::crcCombine(quint32 first, quint32 second, qint64 secondLength) {
    return static_cast<quint32>(::crc32_combine(first, second, static_cast<z_off_t>(secondLength)));
}
