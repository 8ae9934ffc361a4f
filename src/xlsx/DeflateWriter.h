#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <zlib.h>

// Compresses a long text piece by piece into raw deflate, handing the output to a sink as it
// grows, and counts what went in and came out together with the checksum of the input.
class DeflateWriter {
public:
    using Sink = std::function<void(QByteArrayView)>;

    explicit DeflateWriter(Sink sink);
    ~DeflateWriter();
    DeflateWriter(const DeflateWriter&) = delete;
    DeflateWriter& operator=(const DeflateWriter&) = delete;

    void write(QByteArrayView data);
    // Ends the output so far on a byte boundary with nothing carried over into what follows.
    void fullFlush();

    qint64 bytesIn() const { return bytesIn_; }
    qint64 bytesOut() const { return bytesOut_; }
    quint32 crc() const { return crc_; }

private:
    void run(QByteArrayView data, int flush);

    Sink sink_;
    z_stream stream_{};
    qint64 bytesIn_ = 0;
    qint64 bytesOut_ = 0;
    quint32 crc_ = 0;
};
