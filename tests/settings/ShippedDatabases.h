#pragma once

#include "support/BuiltFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Where the build put the shipped database files: the program's folder, beside the tests.
inline QString shippedDatabase(const QString& name) {
    return BuiltFiles::path(name);
}

// A private copy of a shipped file, so that a test may write to it.
inline QString copyOfShippedDatabase(const QString& name, const QDir& into) {
    const QString copy = into.filePath(name);
    QFile::copy(shippedDatabase(name), copy);
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}
