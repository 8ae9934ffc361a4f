#include "common/ShippedFiles.h"

#include <QDir>

QString ShippedFiles::folderFor(const QString& programFolder) {
    // The build states the place, as it puts the files there.
    return QDir::cleanPath(
        QDir(programFolder).filePath(QStringLiteral(TESTER_SHIPPED_FROM_PROGRAMS)));
}

QString ShippedFiles::pathFor(const QString& programFolder, const QString& name) {
    return QDir(folderFor(programFolder)).filePath(name);
}
