/*
 * Keeps one zlib raw deflate stream for the writer's lifetime. write checksums and counts the
 * input, then feeds it in chunks through run, which hands each output buffer to the sink. Pieces
 * written between flushes may refer to one another; fullFlush ends that dependence.
 */
#include "xlsx/DeflateWriter.h"

#include "common/AppError.h"
#include "xlsx/Deflate.h"

namespace {
constexpr int kLevel = 6;
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;
// Bounds both the input slice and the output buffer of each deflate call.
constexpr int kChunk = 64 * 1024;
} // namespace

DeflateWriter::DeflateWriter(Sink sink) : sink_(std::move(sink)) {
    if (deflateInit2(&stream_, kLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("压缩器无法启动。"));
    }
}

DeflateWriter::~DeflateWriter() {
    deflateEnd(&stream_);
}

void DeflateWriter::write(QByteArrayView data) {
    // The checksum and the count cover the uncompressed input.
    crc_ = Deflate::crc(data, crc_);
    bytesIn_ += data.size();
    while (!data.isEmpty()) {
        const qint64 piece = std::min<qint64>(data.size(), kChunk);
        run(data.first(piece), Z_NO_FLUSH);
        data = data.sliced(piece);
    }
}

void DeflateWriter::fullFlush() {
    run({}, Z_FULL_FLUSH);
}

void DeflateWriter::run(QByteArrayView data, int flush) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream_.avail_in = static_cast<uInt>(data.size());
    QByteArray out(kChunk, Qt::Uninitialized);
    do {
        stream_.next_out = reinterpret_cast<Bytef*>(out.data());
        stream_.avail_out = kChunk;
        deflate(&stream_, flush);
        const qint64 produced = kChunk - stream_.avail_out;
        if (produced > 0) {
            sink_(QByteArrayView(out.constData(), produced));
            bytesOut_ += produced;
        }
    } while (stream_.avail_out == 0 || stream_.avail_in > 0);
}
