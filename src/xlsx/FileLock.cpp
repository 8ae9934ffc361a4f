#include "xlsx/FileLock.h"

#include "common/AppError.h"

#include <QFile>

FileLock::FileLock(const QString& guardedPath) : path_(guardedPath + QStringLiteral("-lock")) {
    // A holder removes the lock file before it lets go, so a lock won on a file that is no
    // longer at the path guards nothing: try again with the one there now.
    for (;;) {
        file_.emplace(path_, RawFile::Mode::OpenOrCreate);
        if (!file_->tryLock()) {
            throw AppError(ErrorNumber::FileAccess,
                           QStringLiteral("文件“%1”正被其他程序使用。").arg(guardedPath));
        }
        if (file_->isStillAtItsPath()) {
            return;
        }
    }
}

FileLock::~FileLock() {
    // Removed before the lock goes with the file: a writer that locks this file afterwards finds
    // it gone from the path and takes the next one.
    QFile::remove(path_);
}
