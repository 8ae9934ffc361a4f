#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>

// A fresh data folder holding copies of the shipped databases, as the program finds them after
// installation, with a config.ini that the test writes.
class ShippedAppDir {
public:
    ShippedAppDir();

    // The folder, ending in a separator, as the program's AppDir.
    QString path() const;
    QString file(const QString& name) const;
    void writeConfig(const QByteArray& content) const;
    // A record database `name` in the folder, made from the shipped template, holding one record
    // for each map of field values, in order; its path.
    QString recordFileWith(const QString& name, const QList<QVariantMap>& records) const;

    // What another reader of the files finds, and a change made behind the program's back.
    QString storedSoftSet(const char* field) const;
    void storeSoftSet(const char* field, const QVariant& value) const;
    QString configValue(const char* key) const;
    // The settings database refuses every change of its row from now on, as a failing disk would.
    void refuseSoftSetChanges() const;

private:
    QTemporaryDir dir_;
};
