#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

// A filesystem of its own for one test, which the test fills up or turns read-only to see what
// the program does when its storage fails: a small tmpfs, seen through a pass-through FUSE
// filesystem (fusepy) that refuses every change with EROFS while it is read-only. The switch is
// the FUSE layer's because no mount turns read-only while a file on it is open for writing, as
// the program's databases always are. Both are unmounted when this goes. Mounting needs the
// right to mount and /dev/fuse; without them the disk is absent and says why. Any thread may
// switch it.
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
    // From the next operation on, every change is refused as on a read-only disk, or allowed
    // again; open files stay open. False when the switch was not confirmed.
    bool setReadOnly(bool readOnly);

private:
    bool mountStore();
    bool mountView();
    QByteArray nextAnswer();
    void endView();
    QString storePath() const;
    QString viewPath() const;

    QTemporaryDir dir_;
    qint64 bytes_;
    QString absence_;
    bool storeMounted_ = false;
    // The view's process, its standard input, its standard output and what was read of it.
    pid_t viewPid_ = -1;
    int toView_ = -1;
    int fromView_ = -1;
    QByteArray heard_;
};
