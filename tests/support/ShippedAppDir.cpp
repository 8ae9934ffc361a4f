#include "support/ShippedAppDir.h"

#include "support/BuiltFiles.h"

#include <QFile>

ShippedAppDir::ShippedAppDir() {
    for (const char* name : {"sysset.mdb", "sendtmp.mdb", "record.mdb", "record.xlsx"}) {
        QFile::copy(BuiltFiles::path(QLatin1String(name)), file(QLatin1String(name)));
        QFile::setPermissions(file(QLatin1String(name)), QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ReadUser | QFile::WriteUser);
    }
}

QString ShippedAppDir::path() const {
    return dir_.path() + QLatin1Char('/');
}

QString ShippedAppDir::file(const QString& name) const {
    return dir_.filePath(name);
}

void ShippedAppDir::writeConfig(const QByteArray& content) const {
    QFile config(file(QStringLiteral("config.ini")));
    if (config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        config.write(content);
    }
}
