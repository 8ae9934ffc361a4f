#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A file reached by position, for archives that are changed in place: reads and writes at an
// offset, a flush to the disk, a lock, and the renames that replace a file. The workbook engine's
// one way to the operating system: everything else in it is portable.
class RawFile {
public:
    // OpenOrCreate keeps what the file holds; CreateNew makes the file and fails where any
    // file or link already has the name. Neither follows a symbolic link.
    enum class Mode { Read, ReadWrite, OpenOrCreate, CreateNew };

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
    // Takes the exclusive lock on this file without waiting; false while another holder, in this
    // process or another, has it. The lock goes with this object. Raises FileAccess when the
    // system cannot lock at all.
    bool tryLock();
    // The file open here is still the one at its path: nobody removed or replaced it since.
    bool isStillAtItsPath() const;

    // Puts `from` in place of `to` in one step; false when the system refused (nothing changed).
    static bool renameOver(const QString& from, const QString& to);
    // Makes a rename or a new file in `folder` survive a power cut.
    static void syncFolder(const QString& folder);

private:
    [[noreturn]] void fail(const QString& what) const;

    QString path_;
    int fd_ = -1;
    qint64 appendOffset_ = 0;
};
