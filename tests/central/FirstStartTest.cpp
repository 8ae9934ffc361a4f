#include "StationProcess.h"
#include "platform/SecretBox.h"
#include "settings/CIniFile.h"
#include "settings/Defaults.h"
#include "support/EventPump.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr qint64 kLookEveryMs = 250;
const QString kCentralPassword = QStringLiteral("中心口令-7731");

// The stored FTP password as the sqlite3 program reads it from the settings file; a read while
// the program writes the file waits for the write.
QString ftpPasswordIn(const QString& settingsFile) {
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), QStringLiteral("-cmd"),
                                             QStringLiteral(".timeout 10000"), settingsFile,
                                             QStringLiteral("SELECT FTPpassword FROM SoftSet")});
    if (!sqlite.waitForFinished(30000) || sqlite.exitCode() != 0) {
        ADD_FAILURE() << "sqlite3: " << sqlite.readAllStandardError().toStdString();
    }
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

// The central password as the bytes of config.ini hold it (code page 936 leaves ASCII alone,
// and a sealed value is ASCII).
QString centralPasswordIn(const QString& configFile) {
    QFile file(configFile);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << configFile.toStdString();
        return {};
    }
    const QString text = QString::fromLatin1(file.readAll());
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("\\[central\\][^\\[]*^password=([^\\r\\n]*)"),
                           QRegularExpression::MultilineOption)
            .match(text);
    return line.hasMatch() ? line.captured(1) : QString();
}

} // namespace

// A station just installed keeps the package's FTP password in its settings file, and staff may
// have written the central database's password into config.ini by hand: the first start seals
// both, with no settings window ever opened.
TEST(FirstStartTest, PasswordsLeftInTheClearAreSealedBeforeAnyWindowIsUsed) {
    CentralSettings off;
    off.host = QStringLiteral("127.0.0.1");
    off.database = QStringLiteral("factory");
    off.user = QStringLiteral("line1");
    StationProcess station(QStringLiteral("1号线"), off);
    CIniFile ini;
    ini.SpecifyIni(station.configFile());
    ASSERT_TRUE(
        ini.WriteString(QStringLiteral("central"), QStringLiteral("password"), kCentralPassword));
    ASSERT_EQ(ftpPasswordIn(station.settingsFile()), Defaults::ftpPassword());

    ASSERT_TRUE(station.startTester({}));
    station.startProgram();
    QString ftp;
    QString central;
    QElapsedTimer sinceLooked;
    const bool sealed = pumpEventsUntil(
        [&] {
            if (sinceLooked.isValid() && sinceLooked.elapsed() < kLookEveryMs) {
                return false;
            }
            sinceLooked.start();
            ftp = ftpPasswordIn(station.settingsFile());
            central = centralPasswordIn(station.configFile());
            return SecretBox::isSealed(ftp) && SecretBox::isSealed(central);
        },
        30s);
    EXPECT_TRUE(station.stopProgram());
    ASSERT_TRUE(sealed) << "FTP: " << ftp.toStdString() << ", central: " << central.toStdString();

    const SecretBox box(station.keyFile());
    EXPECT_EQ(box.open(ftp), Defaults::ftpPassword());
    CIniFile stored;
    stored.SpecifyIni(station.configFile());
    EXPECT_EQ(
        box.open(stored.ReadString(QStringLiteral("central"), QStringLiteral("password"), 1024)),
        kCentralPassword);
}
