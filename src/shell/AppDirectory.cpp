#include "shell/AppDirectory.h"

#include "common/ShippedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString AppDirectory::resolve(const QString& given) {
    if (!given.isEmpty()) {
        return withSeparator(QFileInfo(given).absoluteFilePath());
    }
    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(userDir);
    seed(userDir, ShippedFiles::folderFor(QCoreApplication::applicationDirPath()));
    return withSeparator(userDir);
}

// A file that cannot be copied is left missing: the start-up reports the file it cannot open.
void AppDirectory::seed(const QString& folder, const QString& shippedFolder) {
    const QDir shipped(shippedFolder);
    for (const QString& name : shipped.entryList(QDir::Files)) {
        const QString own = QDir(folder).filePath(name);
        if (QFileInfo::exists(own) || !QFile::copy(shipped.filePath(name), own)) {
            continue;
        }
        // An installation's copies may be read-only; the user's copies are theirs to change.
        QFile::setPermissions(own, QFile::permissions(own) | QFile::ReadOwner | QFile::WriteOwner);
    }
}

QString AppDirectory::withSeparator(const QString& directory) {
    const QString native = QDir::toNativeSeparators(directory);
    return native.endsWith(QDir::separator()) ? native : native + QDir::separator();
}
