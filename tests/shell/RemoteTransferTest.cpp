/*
 * Checks remote transfer from end to end. A fresh data folder is set up with FTP and automatic
 * sending pointing at a local FTP server process, and the simulated tester is linked on Com1 with
 * autosave into line.mdb. A finished test must land on the server as one file named from the saved
 * record, the send queue sendtmp.mdb must empty, and the file must decode to the report of that
 * record. Confirming settings for a port with no server must report the failure and turn sending
 * off.
 */
#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "platform/WidgetStyle.h"
#include "records/RecordFileStore.h"
#include "settings/Defaults.h"
#include "shell/MainController.h"
#include "shell/frmMain.h"
#include "support/BuiltFiles.h"
#include "support/EventPump.h"
#include "support/FtpServerProcess.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/SqliteReadBack.h"
#include "support/TesterSimProcess.h"
#include "transfer/frmFTP.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The text report a received file holds, as the receiving side's decoder gives it.
QString decoded(const QString& receivedFile) {
    // Runs the built transfer-decode program with --utf8 on the received file. It waits up to 30 s
    // and returns whatever the program wrote to standard output.
    QProcess decoder;
    decoder.start(BuiltFiles::program(QStringLiteral("transfer-decode")),
                  {QStringLiteral("--utf8"), receivedFile});
    decoder.waitForFinished(30000);
    return QString::fromUtf8(decoder.readAllStandardOutput());
}

// The real main window on a fresh data folder, against the simulated tester, with remote
// transfer on and its settings pointing at a real FTP server on this machine.
class RemoteTransfer : public testing::Test {
protected:
    void SetUp() override {
        // A zero port means the FTP server process did not start listening, so the test stops
        // there.
        ASSERT_NE(server.port(), 0);
        appDir.storeSoftSet(SoftSetField::FTPen, true);
        appDir.storeSoftSet(SoftSetField::AutoSend, true);
        appDir.storeSoftSet(SoftSetField::FTPaddress, QStringLiteral("127.0.0.1"));
        appDir.storeSoftSet(SoftSetField::FTPport, QString::number(server.port()));
        appDir.storeSoftSet(SoftSetField::FTPuserID, server.userName());
        appDir.storeSoftSet(SoftSetField::FTPpassword, server.password());
        const QString link = appDir.file(QStringLiteral("tester.tty"));
        sim = std::make_unique<TesterSimProcess>(
            link,
            QStringList{QStringLiteral("--speed"), QStringLiteral("20"), QStringLiteral("--sysset"),
                        appDir.file(QStringLiteral("sysset.mdb"))});
        ASSERT_TRUE(sim->waitForLink(10s));
        // Autosave goes into line.mdb in the data folder, which is the file the first test reopens
        // to name the expected upload.
        appDir.writeConfig(QStringLiteral("[system]\r\nautosave=1\r\nsavepath=%1\r\n[ports]\r\n"
                                          "Com1=%2\r\n")
                               .arg(database, link)
                               .toLocal8Bit());
        // The installation key path lies in its own temporary directory, not in the data folder.
        controller = std::make_unique<MainController>(
            appDir.path(), window, prompter, std::make_shared<RecordFileStore>(),
            keyDir.filePath(QStringLiteral("installation.key")));
        controller->startUp();
        ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    }

    FtpServerProcess server;
    ShippedAppDir appDir;
    QTemporaryDir keyDir;
    // This member is initialised from appDir, which is declared above it, so appDir already exists
    // when file() is called.
    const QString database = appDir.file(QStringLiteral("line.mdb"));
    frmMain window;
    RecordingPrompter prompter;
    std::unique_ptr<TesterSimProcess> sim;
    std::unique_ptr<MainController> controller;
};

} // namespace

TEST_F(RemoteTransfer, AFinishedTestArrivesAtTheServerAsTheTestJustRun) {
    // The FTP button's colour after start-up with transfer on. The failure test expects a
    // different colour.
    EXPECT_EQ(WidgetStyle::background(window.CmdFTP()), 0xFFC0C0u);
    window.cmdGo()->click();
    ASSERT_TRUE(sim->waitForLine(QStringLiteral("> 59 00 45"), 30s));
    ASSERT_TRUE(pumpEventsUntil(
        [&] {
            // Done once a file is on the server, the send queue holds no rows, and the send button
            // is enabled again.
            return !server.fileNames().isEmpty() &&
                   SqliteReadBack::records(appDir.file(QStringLiteral("sendtmp.mdb"))) == 0 &&
                   window.CmdSend()->isEnabled();
        },
        30s));
    ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    ASSERT_EQ(server.fileNames().size(), 1);

    Database db;
    db.open(database, Defaults::databasePassword());
    RecordSet record(db, QStringLiteral("record"));
    ASSERT_EQ(record.RecordCount(), 1);
    record.MoveFirst();
    const QString mainId = record.Fields(QStringLiteral("mainid")).toString();
    // The expected upload name joins corporationno, testdate and productno from the one saved
    // record, then adds ".dat".
    const QString expectedName = record.Fields(QStringLiteral("corporationno")).toString() +
                                 record.Fields(QStringLiteral("testdate")).toString() +
                                 record.Fields(QStringLiteral("productno")).toString() +
                                 QStringLiteral(".dat");
    EXPECT_EQ(server.fileNames()[0], expectedName);

    const QStringList lines =
        decoded(server.folder() + QLatin1Char('/') + server.fileNames()[0]).split("\r\n");
    ASSERT_GE(lines.size(), 25);
    EXPECT_EQ(lines[0], QStringLiteral("主    ID:") + mainId);
    EXPECT_EQ(lines[7], QStringLiteral("产品编号:") + window.lblNote(4)->text());
    const char* kinds[] = {"接地", "绝缘", "耐压", "泄漏", "功率", "启动"};
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_TRUE(
            lines[16 + slot].startsWith(QStringLiteral("    ") + QString::fromUtf8(kinds[slot])))
            << lines[16 + slot].toStdString();
        EXPECT_TRUE(lines[16 + slot].endsWith(QStringLiteral("合格")));
    }
    EXPECT_EQ(lines[24], QStringLiteral("综合结果:合格"));
}

// Confirming the settings with a server that is not there turns the FTP button and manual
// sending off for the run.
TEST_F(RemoteTransfer, ConfirmingSettingsForAnAbsentServerIsTold) {
    window.CmdFTP()->click();
    frmFTP* settings = controller->windows().ftpWindow();
    ASSERT_NE(settings, nullptr);
    settings->cmdChgSet()->click();
    // Port 1 on this machine has no FTP server listening, so confirming must fail to connect.
    settings->txtFTPport()->setText(QStringLiteral("1"));
    settings->CmdSure()->click();
    ASSERT_TRUE(pumpEventsUntil([&] { return !prompter.shown.isEmpty(); }, 30s));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("连接失败，请检查网络连接或FTP设置！")});
    EXPECT_FALSE(window.CmdSend()->isEnabled());
    EXPECT_EQ(WidgetStyle::background(window.CmdFTP()), 0xFFC0FFu);
    // The failure turns off both manual sending and AutoSend for the rest of the run.
    EXPECT_FALSE(controller->app().AutoSend);
}
