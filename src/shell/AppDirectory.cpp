#include "shell/AppDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString AppDirectory::fromArguments(const QStringList& arguments) {
    const qsizetype option = arguments.indexOf(QStringLiteral("--appdir"));
    if (option >= 0 && option + 1 < arguments.size()) {
        return withSeparator(QFileInfo(arguments.at(option + 1)).absoluteFilePath());
    }
    const QString executableDir = QCoreApplication::applicationDirPath();
    if (QFileInfo(executableDir).isWritable()) {
        return withSeparator(executableDir);
    }
    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(userDir);
    return withSeparator(userDir);
}

QString AppDirectory::withSeparator(const QString& directory) {
    const QString native = QDir::toNativeSeparators(directory);
    return native.endsWith(QDir::separator()) ? native : native + QDir::separator();
}
