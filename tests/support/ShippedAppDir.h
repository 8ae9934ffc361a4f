#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh data folder holding copies of the shipped databases, as the program finds them after
// installation, with a config.ini that the test writes.
class ShippedAppDir {
public:
    ShippedAppDir();

    // The folder, ending in a separator, as the program's AppDir.
    QString path() const;
    QString file(const QString& name) const;
    void writeConfig(const QByteArray& content) const;

private:
    QTemporaryDir dir_;
};
