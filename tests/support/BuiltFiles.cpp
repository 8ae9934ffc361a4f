#include "support/BuiltFiles.h"

#include <QDir>
#include <QFileInfo>

// Read from the running program itself: a test may have no application object yet.
QString BuiltFiles::folder() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString BuiltFiles::path(const QString& name) {
    return QDir(folder()).filePath(name);
}
