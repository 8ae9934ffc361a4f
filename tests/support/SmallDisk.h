#pragma once

#include <QString>
#include <QTemporaryDir>

// A filesystem of its own for one test: a small tmpfs mounted on a temporary folder, which the
// test fills up or turns read-only to see what the program does when its storage fails. It is
// unmounted when this goes. Mounting needs the right to mount; without it the disk is absent and
// says why.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 1 << 20);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty once mounted; otherwise why the disk could not be had.
    const QString& absence() const { return absence_; }
    // The mounted folder, ending in a separator.
    QString path() const;

    // Takes every free byte, so that the next write that needs room fails with ENOSPC.
    void fill();
    // Gives back what fill took.
    void makeRoom();
    // Remounts the disk read-only, or writable again. False when the system refuses, as it does
    // while a file on the disk is open for writing.
    bool setReadOnly(bool readOnly);

private:
    QString options() const;

    QTemporaryDir dir_;
    qint64 bytes_;
    QString absence_;
    bool mounted_ = false;
};
