#include "CentralServer.h"
#include "TestFixtures.h"
#include "central/CentralRecordSource.h"
#include "central/CentralSettingsStore.h"
#include "central/Outbox.h"
#include "central/OutboxDrain.h"
#include "central/PgConnection.h"
#include "central/frmCentral.h"
#include "common/AppState.h"
#include "query/RecordFileSource.h"
#include "query/frmParaCheck.h"
#include "settings/Defaults.h"
#include "support/EventPump.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "transfer/SecretBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void enter(frmCentral& window, const CentralSettings& settings) {
    window.chkEnabled()->setChecked(settings.enabled);
    const QString values[] = {settings.host, settings.port,     settings.database,
                              settings.user, settings.password, settings.station};
    for (int i = 0; i < frmCentral::kFields; ++i) {
        window.txtField(i)->setText(values[i]);
    }
    window.cboSslmode()->setCurrentText(settings.sslmode);
}

bool testConnection(frmCentral& window) {
    QSignalSpy tested(&window, &frmCentral::tested);
    window.cmdTest()->click();
    EXPECT_TRUE(pumpEventsUntil([&tested] { return !tested.isEmpty(); }, std::chrono::seconds(60)));
    return !tested.isEmpty() && tested.first().first().toBool();
}

TEST(frmCentralTest, TheConnectionTestTellsItsOutcomeAndConfirmingStoresTheSettings) {
    CentralServer server;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    const QString key = dir.filePath(QStringLiteral("key"));
    RecordingPrompter prompter;
    frmCentral window(ini, key, prompter);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("中心数据库设定"));
    CentralSettings wrong = server.settings();
    wrong.password = QStringLiteral("not it");
    enter(window, wrong);
    EXPECT_FALSE(testConnection(window));
    EXPECT_TRUE(window.lblTest()->text().contains(QStringLiteral("不能连接中心数据库")));
    enter(window, server.settings());
    EXPECT_TRUE(testConnection(window));
    EXPECT_TRUE(window.lblTest()->text().startsWith(QStringLiteral("连接成功")));

    QSignalSpy stored(&window, &frmCentral::stored);
    window.cmdOK()->click();
    ASSERT_EQ(stored.size(), 1);
    const CentralSettings loaded = CentralSettingsStore(SecretBox(key), ini).load();
    EXPECT_EQ(loaded.password, server.settings().password);
    EXPECT_EQ(loaded.station, server.settings().station);
    EXPECT_EQ(loaded.port, server.settings().port);
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST(frmCentralTest, SendingOnWithoutAStationNameIsRefused) {
    QTemporaryDir dir;
    RecordingPrompter prompter;
    frmCentral window(dir.filePath(QStringLiteral("config.ini")),
                      dir.filePath(QStringLiteral("key")), prompter);
    window.chkEnabled()->setChecked(true);
    QSignalSpy stored(&window, &frmCentral::stored);
    window.cmdOK()->click();
    EXPECT_TRUE(stored.isEmpty());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown.first().text.contains(QStringLiteral("工位名称")));
}

bool countLineSays(frmParaCheck& window, const QString& count) {
    const bool said = pumpEventsUntil([&] { return window.lbl(6)->text().contains(count); },
                                      std::chrono::seconds(60));
    EXPECT_TRUE(said) << window.lbl(6)->text().toStdString();
    return said;
}

// The query window on the central source: a station typed in place of a file, then a barcode.
// The server answers off the window thread: a lookup the server keeps waiting (a lock held on
// the table) leaves the window as it was until the answer comes.
TEST(frmParaCheckCentralTest, QueriesTheCentralDatabaseOfOneStationOffTheWindowThread) {
    CentralServer server(QStringLiteral("三号线"));
    ShippedAppDir appDir;
    {
        Outbox outbox(appDir.file(QStringLiteral("outbox.mdb")),
                      appDir.file(QStringLiteral("record.mdb")), Defaults::databasePassword());
        for (const char* number : {"P1", "P2", "P3"}) {
            TestSnapshot test = finishedTest();
            test.notes[4] = QLatin1String(number);
            test.notes[10] = QStringLiteral("BC") + QLatin1String(number);
            outbox.release(outbox.hold(test, QString(), QString()));
        }
        OutboxDrain drain(server.settings(), outbox);
        ASSERT_EQ(drain.sendBatch(), OutboxDrain::Step::Sent);
    }
    AppState app;
    RecordingPrompter prompter;
    frmParaCheck window(std::make_unique<RecordFileSource>(Defaults::databasePassword()), app,
                        prompter);
    window.addCentralSource(std::make_unique<CentralRecordSource>(server.settings()));
    window.cboSource()->setCurrentIndex(1);
    EXPECT_FALSE(window.txtRoad()->isReadOnly());
    window.txtRoad()->setText(QStringLiteral("三号线"));
    window.cmdOpen()->click();
    EXPECT_TRUE(prompter.fileDialogs.isEmpty());
    ASSERT_TRUE(countLineSays(window, QStringLiteral("3条")));

    PgConnection holder(server.settings());
    holder.run(QStringLiteral("BEGIN; LOCK TABLE record IN ACCESS EXCLUSIVE MODE"));
    window.takeBarcode(QStringLiteral("BCP2"));
    EXPECT_TRUE(window.lbl(6)->text().contains(QStringLiteral("3条")))
        << window.lbl(6)->text().toStdString();
    holder.run(QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(countLineSays(window, QStringLiteral("1条")));
    EXPECT_EQ(window.lbl(4)->text(), QStringLiteral("P2"));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

} // namespace
