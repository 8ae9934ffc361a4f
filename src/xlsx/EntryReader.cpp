/*
 * Streams one zip member's data to a caller's sink. Stored members are copied as they are read,
 * and deflated ones go through a raw-deflate zlib stream. read finds the data with
 * ZipDirectory::dataOffset and reads it in 256 KiB slices. Every output piece passes through a
 * counting wrapper that keeps a running CRC and length and refuses output beyond the declared
 * size. After the last slice, the deflate stream must have ended and the length and CRC must match
 * the directory entry. readAll gathers the pieces into one array.
 */
#include "xlsx/EntryReader.h"

#include "common/AppError.h"
#include "xlsx/Deflate.h"
#include "xlsx/RawFile.h"
#include "xlsx/ZipDirectory.h"

#include <zlib.h>

namespace {
// Both the slice read from the file and the inflate output buffer are this size, so one feed call
// may emit several pieces for one slice.
constexpr qint64 kChunk = 256 * 1024;

AppError damaged(const RawFile& file, const ZipEntry& entry) {
    return AppError(ErrorNumber::FileAccess, QStringLiteral("工作簿“%1”的成员“%2”已损坏。")
                                                 .arg(file.path(), QString::fromUtf8(entry.name)));
}

// Inflates the member's bytes as they are read; the stream must end exactly at the member's end.
class Inflater {
public:
    Inflater() {
        // Window bits of -15 select raw deflate with no zlib or gzip header, which is the form zip
        // members carry.
        if (inflateInit2(&stream_, -15) != Z_OK) {
            throw AppError(ErrorNumber::FileAccess, QStringLiteral("解压器无法启动。"));
        }
    }
    ~Inflater() { inflateEnd(&stream_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // False when the data is not valid deflate.
    bool feed(const QByteArray& input, const EntryReader::Sink& sink) {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
        stream_.avail_in = static_cast<uInt>(input.size());
        QByteArray out(kChunk, Qt::Uninitialized);
        // Once ended_ is set, the loop stops and any bytes after the stream's end stay unconsumed.
        // avail_in then stays above zero and feed returns false, so trailing data after the
        // deflate end counts as damage.
        while (stream_.avail_in > 0 && !ended_) {
            stream_.next_out = reinterpret_cast<Bytef*>(out.data());
            stream_.avail_out = static_cast<uInt>(kChunk);
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) {
                return false;
            }
            ended_ = result == Z_STREAM_END;
            // Each pass hands on what was produced, which may be an empty view when inflate
            // consumed input without giving output.
            sink(QByteArrayView(out.constData(), kChunk - stream_.avail_out));
        }
        return stream_.avail_in == 0;
    }
    bool ended() const { return ended_; }

private:
    z_stream stream_{};
    bool ended_ = false;
};
} // namespace

void EntryReader::read(const RawFile& file, const ZipEntry& entry, const Sink& sink) {
    if (entry.method != ZipEntry::kStored && entry.method != ZipEntry::kDeflated) {
        throw damaged(file, entry);
    }
    const qint64 start = ZipDirectory::dataOffset(file, entry);
    quint32 crc = 0;
    qint64 length = 0;
    // A member that inflates past its declared length (a zip bomb under a small size) is refused
    // at the first piece too many, before the rest is inflated or handed on.
    const Sink counted = [&](QByteArrayView piece) {
        if (length + piece.size() > qint64(entry.uncompressedSize)) {
            throw damaged(file, entry);
        }
        crc = Deflate::crc(piece, crc);
        length += piece.size();
        sink(piece);
    };
    Inflater inflater;
    // A compressedSize of zero makes no read at all. A stored empty member then passes, while a
    // deflated one fails the check below because the inflater never ended.
    for (qint64 done = 0; done < entry.compressedSize;) {
        const qint64 piece = std::min<qint64>(kChunk, entry.compressedSize - done);
        const QByteArray input = file.readAt(start + done, piece);
        done += piece;
        if (entry.method == ZipEntry::kStored) {
            counted(input);
        } else if (!inflater.feed(input, counted)) {
            throw damaged(file, entry);
        }
    }
    const bool complete = entry.method == ZipEntry::kStored || inflater.ended();
    // The final check needs all three: the stream ended, the length matches (it can be short,
    // never long, after the counting wrapper), and the CRC matches.
    if (!complete || length != entry.uncompressedSize || crc != entry.crc) {
        throw damaged(file, entry);
    }
}

QByteArray EntryReader::readAll(const RawFile& file, const ZipEntry& entry) {
    QByteArray content;
    read(file, entry, [&content](QByteArrayView piece) { content.append(piece); });
    return content;
}
