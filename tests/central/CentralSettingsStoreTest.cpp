/*
 * Round-trip tests for CentralSettingsStore. A store written through one SecretBox key file is
 * read back by a fresh store over the same ini. Each test works in its own QTemporaryDir. The
 * cases are: every field comes back intact, a different key file loses only the password, and a
 * missing file gives the defaults.
 */
#include "central/CentralSettingsStore.h"
#include "platform/SecretBox.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

CentralSettings someSettings() {
    CentralSettings settings;
    settings.enabled = true;
    settings.host = QStringLiteral("db.factory");
    settings.port = QStringLiteral("5433");
    settings.database = QStringLiteral("tests");
    settings.user = QStringLiteral("station");
    // The '=', ';' and quote characters mean something to ini files and connection strings, so a
    // round trip shows whether they come through unchanged.
    settings.password = QStringLiteral("s3cr=t;'x");
    settings.station = QStringLiteral("二号线");
    settings.sslmode = QStringLiteral("verify-ca");
    // The Chinese station name and path show that non-Latin text survives both the store and the
    // load.
    settings.caFile = QStringLiteral("/etc/tester/工厂根证书.pem");
    return settings;
}

TEST(CentralSettingsStoreTest, SettingsComeBackAsStoredWithThePasswordNeverInTheClear) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    const SecretBox box(dir.filePath(QStringLiteral("key")));
    const CentralSettings stored = someSettings();
    // Storing and loading go through separate store objects, so the load cannot reuse anything the
    // store kept in memory.
    CentralSettingsStore(box, ini).store(stored);
    const CentralSettings loaded = CentralSettingsStore(box, ini).load();
    EXPECT_TRUE(loaded.enabled);
    EXPECT_EQ(loaded.host, stored.host);
    EXPECT_EQ(loaded.port, stored.port);
    EXPECT_EQ(loaded.database, stored.database);
    EXPECT_EQ(loaded.user, stored.user);
    EXPECT_EQ(loaded.password, stored.password);
    EXPECT_EQ(loaded.station, stored.station);
    EXPECT_EQ(loaded.sslmode, stored.sslmode);
    EXPECT_EQ(loaded.caFile, stored.caFile);
    EXPECT_TRUE(CentralSettingsStore::isEnabled(ini));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reads the raw bytes of the file and looks for the distinctive start of the password, which
    // must not appear there in plain text.
    EXPECT_FALSE(file.readAll().contains("s3cr=t"));
}

// A data folder copied from another machine: the settings open, the password is asked again.
TEST(CentralSettingsStoreTest, APasswordSealedUnderAnotherKeyLoadsEmpty) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    CentralSettingsStore(SecretBox(dir.filePath(QStringLiteral("key1"))), ini)
        .store(someSettings());
    // key2 is a new key file in the same folder, so this box cannot open what the box over key1
    // sealed.
    const CentralSettings loaded =
        CentralSettingsStore(SecretBox(dir.filePath(QStringLiteral("key2"))), ini).load();
    EXPECT_TRUE(loaded.password.isEmpty());
    EXPECT_EQ(loaded.host, QStringLiteral("db.factory"));
}

TEST(CentralSettingsStoreTest, AnEmptySectionGivesSendingOffAndTheDefaults) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    // Nothing has written the ini yet, so every value the store returns is its default.
    const CentralSettings loaded =
        CentralSettingsStore(SecretBox(dir.filePath(QStringLiteral("key"))), ini).load();
    EXPECT_FALSE(loaded.enabled);
    EXPECT_EQ(loaded.port, QStringLiteral("5432"));
    EXPECT_EQ(loaded.sslmode, QStringLiteral("verify-full"));
}

} // namespace
