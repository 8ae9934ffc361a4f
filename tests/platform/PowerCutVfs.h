#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <sqlite3.h>

// An SQLite file layer over the default one that knows what a power cut would leave on the disk:
// a file keeps what it held at its last sync, a new file exists only once it was synced, and a
// deleted file is gone only once the deletion was synced to its folder. Files that were there
// before it was installed count as settled. It is the default layer while it lives, so every
// connection opened meanwhile goes through it.
class PowerCutVfs {
public:
    PowerCutVfs();
    ~PowerCutVfs();
    PowerCutVfs(const PowerCutVfs&) = delete;
    PowerCutVfs& operator=(const PowerCutVfs&) = delete;

    // Writes what a power cut now would leave of every file seen into `folder`, each under its
    // own file name, as the disk would hold them at the next start.
    void writeImageAfterPowerCut(const QString& folder) const;

private:
    struct TrackedFile;

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                    int* outFlags);
    static int remove(sqlite3_vfs* vfs, const char* name, int syncFolder);
    static int sync(sqlite3_file* file, int flags);
    static sqlite3_file* realOf(sqlite3_file* file);
    static const sqlite3_io_methods& forwardingMethods();
    static QByteArray contentOf(sqlite3_file* real);

    sqlite3_vfs* real_;
    sqlite3_vfs vfs_{};
    // What the disk holds for good, by full path.
    QMap<QString, QByteArray> settled_;
};
