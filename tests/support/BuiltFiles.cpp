#include "support/BuiltFiles.h"

#include "common/ShippedFiles.h"

#include <QDir>
#include <QFileInfo>

// Read from the running program itself: a test may have no application object yet.
QString BuiltFiles::programFolder() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString BuiltFiles::program(const QString& name) {
    return QDir(programFolder()).filePath(name);
}

QString BuiltFiles::shipped(const QString& name) {
    return ShippedFiles::pathFor(programFolder(), name);
}
