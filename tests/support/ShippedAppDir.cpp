/*
 * Sets up a temporary application folder from the databases the build produces. Tests then seed
 * and inspect its files through the program's own classes: Database and RecordSet for records,
 * SoftSet for the settings row, and CIniFile for config.ini. Each helper opens its own Database
 * for that one call.
 */
#include "support/ShippedAppDir.h"

#include "support/BuiltFiles.h"

#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "settings/CIniFile.h"
#include "settings/Defaults.h"
#include "settings/SoftSet.h"

#include <QFile>
#include <sqlite3.h>
#include <stdexcept>

// A missing shipped file is named here rather than failing a test later for a reason far off.
ShippedAppDir::ShippedAppDir() {
    // Each copy gets owner read and write set explicitly, so the program can change it whatever
    // the source's permissions.
    for (const char* name : {"sysset.mdb", "sendtmp.mdb", "record.mdb", "record.xlsx"}) {
        const QString shipped = BuiltFiles::shipped(QLatin1String(name));
        if (!QFile::copy(shipped, file(QLatin1String(name)))) {
            throw std::runtime_error("cannot copy " + shipped.toStdString() +
                                     ": does the test target depend on the target that builds it?");
        }
        QFile::setPermissions(file(QLatin1String(name)), QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ReadUser | QFile::WriteUser);
    }
}

// The trailing separator lets callers append a file name directly.
QString ShippedAppDir::path() const {
    return dir_.path() + QLatin1Char('/');
}

QString ShippedAppDir::file(const QString& name) const {
    return dir_.filePath(name);
}

// The whole file is replaced. If it cannot be opened, nothing is written and no error is raised.
void ShippedAppDir::writeConfig(const QByteArray& content) const {
    QFile config(file(QStringLiteral("config.ini")));
    if (config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        config.write(content);
    }
}

// QFile::copy does not overwrite, so if a file of that name already exists, the records are added
// to it. Each map becomes one new row, with each of its keys set as a field, and Update writes the
// row.
QString ShippedAppDir::recordFileWith(const QString& name,
                                      const QList<QVariantMap>& records) const {
    const QString path = file(name);
    QFile::copy(file(QStringLiteral("record.mdb")), path);
    Database database;
    database.open(path, Defaults::databasePassword());
    RecordSet table(database, QStringLiteral("record"));
    for (const QVariantMap& record : records) {
        table.AddNew();
        for (auto field = record.begin(); field != record.end(); ++field) {
            table.setField(field.key(), field.value());
        }
        table.Update();
    }
    return path;
}

// Opens sysset.mdb afresh and reads one field of its SoftSet row as text.
QString ShippedAppDir::storedSoftSet(const char* field) const {
    Database db;
    db.open(file(QStringLiteral("sysset.mdb")), Defaults::databasePassword());
    return SoftSet(db).text(QLatin1String(field));
}

// The value is assigned and stored through a connection separate from any the program holds.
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

// Goes straight through SQLite rather than the Database class. It adds a trigger that aborts every
// UPDATE of SoftSet with a disk I/O error message, while reads and inserts still work. If a
// trigger of that name already exists, the CREATE fails and this throws.
void ShippedAppDir::refuseSoftSetChanges() const {
    sqlite3* raw = nullptr;
    const bool opened =
        sqlite3_open(file(QStringLiteral("sysset.mdb")).toUtf8().constData(), &raw) == SQLITE_OK;
    const bool refused = opened && sqlite3_exec(raw,
                                                "CREATE TRIGGER refuse_change BEFORE UPDATE ON "
                                                "SoftSet BEGIN SELECT RAISE(ABORT, 'disk I/O "
                                                "error'); END",
                                                nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(raw);
    if (!refused) {
        throw std::runtime_error("the settings database could not be made to refuse changes");
    }
}
