#pragma once

#include "platform/Database.h"
#include "settings/Defaults.h"
#include "support/BuiltFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Where the build put the shipped database files: the folder of shipped files.
inline QString shippedDatabase(const QString& name) {
    return BuiltFiles::shipped(name);
}

// A private copy of a shipped file, so that a test may write to it.
inline QString copyOfShippedDatabase(const QString& name, const QDir& into) {
    const QString copy = into.filePath(name);
    QFile::copy(shippedDatabase(name), copy);
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

// A private copy of the shipped settings database, open.
class ShippedSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = copyOfShippedDatabase(QStringLiteral("sysset.mdb"), QDir(dir.path()));
        database.open(file, Defaults::databasePassword());
    }

    QTemporaryDir dir;
    QString file;
    Database database;
};
