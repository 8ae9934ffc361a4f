#pragma once

#include "platform/Database.h"
#include "platform/SecretBox.h"
#include "settings/Defaults.h"
#include "settings/SoftSet.h"
#include "support/ShippedAppDir.h"
#include "transfer/FtpSettings.h"
#include "transfer/FtpSettingsStore.h"

#include <QProcess>
#include <QTemporaryDir>
#include <optional>

// The shipped settings database in a fresh data folder, with an installation key of its own,
// opened the way the program opens it.
class StoredFtpSettings {
public:
    StoredFtpSettings() { reopen(); }

    // As the next run of the program finds what is stored.
    void reopen() {
        store.reset();
        softSet.reset();
        db.close();
        db.open(appDir.file(QStringLiteral("sysset.mdb")), Defaults::databasePassword());
        softSet.emplace(db);
        store.emplace(*softSet, box, appDir.file(QStringLiteral("config.ini")));
    }

    // The stored value as another program reading the file finds it.
    QString storedByAnotherReader(const char* column) const {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {QStringLiteral("-readonly"), appDir.file(QStringLiteral("sysset.mdb")),
                      QStringLiteral("SELECT %1 FROM SoftSet").arg(QLatin1String(column))});
        sqlite.waitForFinished(30000);
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    }

    // Settings an operator might confirm, every one different from the shipped ones.
    static FtpSettings edited() {
        FtpSettings settings;
        settings.FTPen = true;
        settings.AutoSend = true;
        settings.FTPaddress = QStringLiteral("ftp.factory.example");
        settings.FTPport = QStringLiteral("2121");
        settings.FTPuserID = QStringLiteral("line3");
        settings.FTPpassword = QStringLiteral("新口令-8812");
        settings.FTPpath = QStringLiteral("/records/");
        return settings;
    }

    QTemporaryDir keyDir;
    SecretBox box{keyDir.filePath(QStringLiteral("installation.key"))};
    ShippedAppDir appDir;
    Database db;
    std::optional<SoftSet> softSet;
    std::optional<FtpSettingsStore> store;
};
