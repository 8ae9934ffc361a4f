#pragma once

#include "xlsx/RawFile.h"

#include <QString>
#include <optional>

// Keeps other writers away from a file for as long as this object lives, through a lock file
// beside it. The lock file, not the file itself, carries the lock, so a writer can hold it before
// the file exists and keep holding it while the file is replaced by a new one.
class FileLock {
public:
    // Raises FileAccess when another writer holds the lock or the lock file cannot be made.
    explicit FileLock(const QString& guardedPath);
    // Removes the lock file.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    const QString& path() const { return path_; }

private:
    QString path_;
    std::optional<RawFile> file_;
};
