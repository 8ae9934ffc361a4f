#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A file reached by position, for archives that are changed in place: reads and writes at an
// offset and a flush to the disk.
class RawFile {
public:
    enum class Mode { Read, ReadWrite, CreateNew };

    // Raises FileNotFound for a missing file and FileAccess for any other failure.
    RawFile(const QString& path, Mode mode);
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    const QString& path() const { return path_; }
    qint64 size() const;
    // Exactly `length` bytes or an error: a short file is as bad as an unreadable one.
    QByteArray readAt(qint64 offset, qint64 length) const;
    void writeAt(qint64 offset, QByteArrayView bytes);
    // Writes at the end of what this object has written so far (for files made front to back).
    void append(QByteArrayView bytes);
    qint64 appendOffset() const { return appendOffset_; }
    void truncate(qint64 length);
    // Everything written is on the disk when this returns.
    void sync();

    // Makes a rename or a new file in `folder` survive a power cut.
    static void syncFolder(const QString& folder);

private:
    [[noreturn]] void fail(const QString& what) const;

    QString path_;
    int fd_ = -1;
    qint64 appendOffset_ = 0;
};
