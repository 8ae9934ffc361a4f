#include "support/ShippedAppDir.h"

#include "support/BuiltFiles.h"

#include "platform/Database.h"
#include "settings/CIniFile.h"
#include "settings/Defaults.h"
#include "settings/SoftSet.h"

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

QString ShippedAppDir::storedSoftSet(const char* field) const {
    Database db;
    db.open(file(QStringLiteral("sysset.mdb")), Defaults::databasePassword());
    return SoftSet(db).text(QLatin1String(field));
}

void ShippedAppDir::storeSoftSet(const char* field, const QVariant& value) const {
    Database db;
    db.open(file(QStringLiteral("sysset.mdb")), Defaults::databasePassword());
    SoftSet row(db);
    row.assign(QLatin1String(field), value);
    row.store();
}

QString ShippedAppDir::configValue(const char* key) const {
    CIniFile ini;
    ini.SpecifyIni(file(QStringLiteral("config.ini")));
    return ini.ReadString(QStringLiteral("system"), QLatin1String(key), 100);
}
