/*
 * Checks FtpSettingsStore on disk: each test stores settings through the store or writes a field
 * directly through softSet, then reads them back through load() or server() and as raw text
 * through storedByAnotherReader, often after reopen(). Cases cover a password kept in clear by an
 * older file and sealed by the next store, a password sealed with another key, the transfer switch
 * stored alone, the secure choice with its CA file, and a write that fails. The port rules of
 * serverOf are run once per PortCase.
 */
#include "StoredFtpSettings.h"

#include "common/AppError.h"
#include "support/ErrorNumberOf.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace {
class FtpSettingsStoreTest : public testing::Test, protected StoredFtpSettings {};
} // namespace

TEST_F(FtpSettingsStoreTest, AClearPasswordOfAnOlderFileIsReadOnceAndSealedByTheNextStore) {
    // Both ways of storing must seal the password: a full store of what load returned, and
    // storeSwitchedOff.
    const std::pair<const char*, std::function<void(FtpSettingsStore&)>> stores[] = {
        {"all settings", [](FtpSettingsStore& s) { s.store(s.load()); }},
        {"transfer switched off", [](FtpSettingsStore& s) { s.storeSwitchedOff(); }},
    };
    for (const auto& [name, storeOnce] : stores) {
        // Each pass writes the clear default password first, so the second case starts from a
        // clear file, not from the first case's sealed one.
        softSet->assign(QLatin1String(SoftSetField::FTPpassword), Defaults::ftpPassword());
        softSet->store();
        EXPECT_TRUE(store->passwordStoredInClear()) << name;
        EXPECT_EQ(store->load().FTPpassword, Defaults::ftpPassword()) << name;

        storeOnce(*store);
        const QString onDisk = storedByAnotherReader("FTPpassword");
        // The sealed value carries the prefix and does not contain the clear password anywhere.
        EXPECT_TRUE(onDisk.startsWith(QStringLiteral("$sealed$1$"))) << name;
        EXPECT_FALSE(onDisk.contains(Defaults::ftpPassword())) << name;
        // After reopen the password is no longer reported as clear, yet load still returns the
        // same text.
        reopen();
        EXPECT_FALSE(store->passwordStoredInClear()) << name;
        EXPECT_EQ(store->load().FTPpassword, Defaults::ftpPassword()) << name;
    }
}

TEST_F(FtpSettingsStoreTest, EverySettingComesBackAsStored) {
    FtpSettings settings = edited();
    settings.secure = true;
    settings.caFile = QStringLiteral("/etc/factory/ca.pem");
    store->store(settings);
    reopen();
    const FtpSettings back = store->load();
    EXPECT_TRUE(back.FTPen);
    EXPECT_TRUE(back.AutoSend);
    EXPECT_EQ(back.FTPaddress, settings.FTPaddress);
    EXPECT_EQ(back.FTPport, settings.FTPport);
    EXPECT_EQ(back.FTPuserID, settings.FTPuserID);
    EXPECT_EQ(back.FTPpassword, settings.FTPpassword);
    EXPECT_EQ(back.FTPpath, settings.FTPpath);
    EXPECT_TRUE(back.secure);
    EXPECT_EQ(back.caFile, settings.caFile);
    // The port is stored as its digits, while the password on disk never contains the clear value.
    EXPECT_EQ(storedByAnotherReader("FTPport"), QStringLiteral("2121"));
    EXPECT_FALSE(storedByAnotherReader("FTPpassword").contains(settings.FTPpassword));
}

TEST_F(FtpSettingsStoreTest, EncryptionIsOffUnlessChosen) {
    const FtpSettings settings = store->load();
    EXPECT_FALSE(settings.secure);
    // With nothing chosen, secure is false and caFile empty, and the server made from them is not
    // secure either.
    EXPECT_EQ(settings.caFile, QString());
    EXPECT_FALSE(FtpSettingsStore::serverOf(settings).secure);
}

TEST_F(FtpSettingsStoreTest, SwitchingTransferOffKeepsTheOtherSettings) {
    store->store(edited());
    store->storeSwitchedOff();
    reopen();
    FtpSettings expected = edited();
    expected.FTPen = false;
    const FtpSettings back = store->load();
    EXPECT_FALSE(back.FTPen);
    EXPECT_TRUE(back.AutoSend);
    EXPECT_EQ(back.FTPaddress, expected.FTPaddress);
    EXPECT_EQ(back.FTPpassword, expected.FTPpassword);
}

TEST_F(FtpSettingsStoreTest, APasswordSealedOnAnotherMachineLoadsEmptyAndStopsTheSending) {
    QTemporaryDir otherDir;
    // A SecretBox with a key file in its own temporary directory seals with a key the store does
    // not have.
    const SecretBox other(otherDir.filePath(QStringLiteral("installation.key")));
    softSet->assign(QLatin1String(SoftSetField::FTPpassword), other.seal(QStringLiteral("x")));
    softSet->store();
    // The unreadable password loads as empty while the other fields load as usual, but server()
    // throws WrongPassword instead of returning a server.
    EXPECT_TRUE(store->passwordUnreadable());
    EXPECT_EQ(store->load().FTPpassword, QString());
    EXPECT_EQ(store->load().FTPaddress, Defaults::ftpAddress());
    EXPECT_EQ(errorOf([&] { store->server(); }), ErrorNumber::WrongPassword);

    // Storing new settings replaces the unreadable value, and server() works again.
    store->store(edited());
    EXPECT_FALSE(store->passwordUnreadable());
    EXPECT_EQ(store->server().password, edited().FTPpassword);
}

TEST_F(FtpSettingsStoreTest, AnEncryptionChoiceThatCannotBeWrittenStoresNothing) {
    // With config.ini made a directory, a store with secure chosen throws FileAccess, and the
    // address and port on disk keep their defaults.
    QDir().mkdir(appDir.file(QStringLiteral("config.ini")));
    FtpSettings settings = edited();
    settings.secure = true;
    EXPECT_EQ(errorOf([&] { store->store(settings); }), ErrorNumber::FileAccess);
    EXPECT_EQ(storedByAnotherReader("FTPaddress"), Defaults::ftpAddress());
    EXPECT_EQ(storedByAnotherReader("FTPport"), Defaults::ftpPort());
}

namespace {
struct PortCase {
    // Used as the suffix of the generated test name.
    const char* name;
    const char* text;
    int port; // 0: refused
};
class FtpPortSetting : public testing::TestWithParam<PortCase> {};
} // namespace

TEST_P(FtpPortSetting, ThePortIsAWholeNumberFrom1To65535) {
    FtpSettings settings;
    // The blanks at both ends must be trimmed in each accepted case.
    settings.FTPaddress = QStringLiteral(" 192.168.1.20 ");
    settings.FTPport = QString::fromUtf8(GetParam().text);
    if (GetParam().port == 0) {
        EXPECT_EQ(errorOf([&] { FtpSettingsStore::serverOf(settings); }),
                  ErrorNumber::InvalidSetting);
    } else {
        const FtpServer server = FtpSettingsStore::serverOf(settings);
        EXPECT_EQ(server.port, GetParam().port);
        EXPECT_EQ(server.address, QStringLiteral("192.168.1.20"));
    }
}

// Accepted are 21, 65535 and " 2121 " with its blanks trimmed; refused are 0, 65536, a negative,
// letters, empty text and a fraction, so "21.5" must throw InvalidSetting.
INSTANTIATE_TEST_SUITE_P(
    Cases, FtpPortSetting,
    testing::Values(PortCase{"Usual", "21", 21}, PortCase{"Blanks", " 2121 ", 2121},
                    PortCase{"Highest", "65535", 65535}, PortCase{"Zero", "0", 0},
                    PortCase{"TooLarge", "65536", 0}, PortCase{"Negative", "-21", 0},
                    PortCase{"Letters", "ftp", 0}, PortCase{"Empty", "", 0},
                    PortCase{"Fraction", "21.5", 0}),
    [](const testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });
