#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Where the build put the shipped database files: the program's folder, beside the tests.
inline QString shippedDatabase(const QString& name) {
    QString folder = qEnvironmentVariable("TESTER_BIN_DIR");
    if (folder.isEmpty()) {
        folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    }
    return QDir(folder).filePath(name);
}

// A private copy of a shipped file, so that a test may write to it.
inline QString copyOfShippedDatabase(const QString& name, const QDir& into) {
    const QString copy = into.filePath(name);
    QFile::copy(shippedDatabase(name), copy);
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}
