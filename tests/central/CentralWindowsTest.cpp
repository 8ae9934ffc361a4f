/*
 * GUI tests for the frmCentral settings window, for CentralErrorSummary, and for frmParaCheck
 * reading from the central source. Each window gets a temporary ini and key file and a
 * RecordingPrompter, which records messages and file dialogs instead of showing them. Connection
 * tests run against a real CentralServer. They wait on the window's tested signal while
 * pumpEventsUntil keeps events flowing. The last test fills the server through Outbox and
 * OutboxDrain, then looks up a barcode through the window while another session holds a lock on
 * the table.
 */
#include "CentralServer.h"
#include "TestFixtures.h"
#include "central/CentralErrorSummary.h"
#include "central/CentralRecordSource.h"
#include "central/CentralSettingsStore.h"
#include "central/Outbox.h"
#include "central/OutboxDrain.h"
#include "central/PgConnection.h"
#include "central/frmCentral.h"
#include "common/AppState.h"
#include "platform/SecretBox.h"
#include "query/RecordFileSource.h"
#include "query/frmParaCheck.h"
#include "settings/Defaults.h"
#include "support/EventPump.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The values must stay in the order of the txtField indices: host, port, database, user, password,
// station. sslmode is chosen by its item data, not its visible text.
void enter(frmCentral& window, const CentralSettings& settings) {
    window.chkEnabled()->setChecked(settings.enabled);
    const QString values[] = {settings.host, settings.port,     settings.database,
                              settings.user, settings.password, settings.station};
    for (int i = 0; i < frmCentral::kFields; ++i) {
        window.txtField(i)->setText(values[i]);
    }
    window.cboSslmode()->setCurrentIndex(window.cboSslmode()->findData(settings.sslmode));
}

// The test runs asynchronously. The spy catches the tested emission, and the first argument of the
// first emission is the outcome. If nothing arrives within 60 s, the EXPECT fails and this returns
// false.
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
    // The same window is used first with a wrong password and then with the right one, so the
    // label has to change between the two tests.
    EXPECT_FALSE(testConnection(window));
    EXPECT_EQ(window.lblTest()->text(), QStringLiteral("连接失败：用户名或密码不对。"));
    enter(window, server.settings());
    EXPECT_TRUE(testConnection(window));
    EXPECT_TRUE(window.lblTest()->text().startsWith(QStringLiteral("连接成功")));

    QSignalSpy stored(&window, &frmCentral::stored);
    // Clicking OK should store exactly once. A fresh store with the same key then proves the
    // settings reached the file.
    window.cmdOK()->click();
    ASSERT_EQ(stored.size(), 1);
    const CentralSettings loaded = CentralSettingsStore(SecretBox(key), ini).load();
    EXPECT_EQ(loaded.password, server.settings().password);
    EXPECT_EQ(loaded.station, server.settings().station);
    EXPECT_EQ(loaded.port, server.settings().port);
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// Only ASCII letters count, so Chinese text and full-width punctuation pass. For example, "连接成功"
// gives false and "TLS加密" gives true.
bool hasLatinLetters(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); });
}

// While "启用" is unticked the fields keep their values and cannot be changed, as in FTP 设定.
TEST(frmCentralTest, TheFieldsAreDisabledWhileSendingIsOff) {
    QTemporaryDir dir;
    RecordingPrompter prompter;
    frmCentral window(dir.filePath(QStringLiteral("config.ini")),
                      dir.filePath(QStringLiteral("key")), prompter);
    // With no ini yet, sending starts off, so every field below should start disabled.
    ASSERT_FALSE(window.chkEnabled()->isChecked());
    const QList<QWidget*> fields = {window.txtField(0),  window.txtField(1), window.txtField(2),
                                    window.txtField(3),  window.txtField(4), window.txtField(5),
                                    window.cboSslmode(), window.txtCAfile(), window.cmdTest()};
    for (QWidget* field : fields) {
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
    }
    // And they look it: grey, not the yellow of a field to fill in.
    const QImage drawn = window.txtField(0)->grab().toImage();
    // Samples a pixel 5 px in from the right edge at mid-height, away from any text at the left,
    // and expects grey D8D8D8.
    EXPECT_EQ(drawn.pixelColor(drawn.width() - 5, drawn.height() / 2), QColor(0xD8, 0xD8, 0xD8));
    // OK stays usable while sending is off, so that state can still be saved.
    EXPECT_TRUE(window.cmdOK()->isEnabled());
    window.chkEnabled()->setChecked(true);
    for (QWidget* field : fields) {
        EXPECT_TRUE(field->isEnabled()) << field->objectName().toStdString();
    }
    // Unticking again disables the fields once more, not only at start-up.
    window.chkEnabled()->setChecked(false);
    EXPECT_FALSE(window.txtField(0)->isEnabled());
    EXPECT_FALSE(window.cmdTest()->isEnabled());
}

// The encryption choice reads in Chinese words; what is stored is still the option word.
TEST(frmCentralTest, TheEncryptionChoiceReadsInChineseAndStoresTheOptionWord) {
    QTemporaryDir dir;
    RecordingPrompter prompter;
    frmCentral window(dir.filePath(QStringLiteral("config.ini")),
                      dir.filePath(QStringLiteral("key")), prompter);
    QComboBox* choice = window.cboSslmode();
    ASSERT_EQ(choice->count(), 4);
    const QStringList modes = {"verify-full", "verify-ca", "require", "disable"};
    for (int i = 0; i < choice->count(); ++i) {
        EXPECT_FALSE(hasLatinLetters(choice->itemText(i))) << choice->itemText(i).toStdString();
        EXPECT_EQ(choice->itemData(i).toString(), modes.at(i));
        // Each visible label must fit the combo's width with 20 px to spare.
        EXPECT_LE(choice->fontMetrics().horizontalAdvance(choice->itemText(i)),
                  choice->width() - 20);
    }
    // With no stored settings, the selected item's data matches the default in CentralSettings.
    EXPECT_EQ(choice->currentData().toString(), CentralSettings{}.sslmode);
    choice->setCurrentIndex(3);
    EXPECT_EQ(choice->currentText(), QStringLiteral("不加密"));
    // entered() takes the option word from the item data, not from the Chinese text shown.
    EXPECT_EQ(window.entered().sslmode, QStringLiteral("disable"));
}

struct SummaryCase {
    const char* description;
    const char* summary;
};

// The server library's words become a short line of ours; our own words stay as they are.
TEST(frmCentralTest, AFailureIsSummedUpInShortChineseWords) {
    // Each case pairs a description, as the program builds it around the library's text, with the
    // summary expected from it. Unknown library text falls back to the general line. Text the
    // program wrote itself passes through unchanged.
    const SummaryCase cases[] = {
        {"不能连接中心数据库：connection to server at \"127.0.0.1\", port 1 failed: Connection "
         "refused\n\tIs the server running on that host and accepting TCP/IP connections?",
         "服务器拒绝连接：地址或端口不对，或数据库服务没有运行。"},
        {"不能连接中心数据库：could not translate host name \"nosuch.example\" to address: Name "
         "or service not known",
         "找不到服务器地址，请核对地址。"},
        {"不能连接中心数据库：connection to server failed: FATAL:  password authentication "
         "failed for user \"station\"",
         "用户名或密码不对。"},
        {"不能连接中心数据库：FATAL:  database \"records\" does not exist",
         "服务器上没有这个数据库。"},
        {"不能连接中心数据库：timeout expired", "服务器没有应答：请检查网络和服务器地址。"},
        {"不能连接中心数据库：something nobody foresaw", "不能连接中心数据库。"},
        {"中心数据库还没有记录表，当前用户无权建立。",
         "中心数据库还没有记录表，当前用户无权建立。"},
    };
    for (const SummaryCase& c : cases) {
        const QString summary = CentralErrorSummary::of(QString::fromUtf8(c.description));
        EXPECT_EQ(summary, QString::fromUtf8(c.summary)) << c.description;
        // No summary may keep any of the library's Latin words.
        EXPECT_FALSE(hasLatinLetters(summary)) << c.description;
    }
}

// A failed test: a short Chinese line that fits its label, the server's whole answer on demand.
TEST(frmCentralTest, AFailedTestShowsASummaryAndTheDetailOnDemand) {
    QTemporaryDir dir;
    RecordingPrompter prompter;
    frmCentral window(dir.filePath(QStringLiteral("config.ini")),
                      dir.filePath(QStringLiteral("key")), prompter);
    CentralSettings refused;
    refused.enabled = true;
    refused.host = QStringLiteral("127.0.0.1");
    // Port 1 on the loopback address is expected to refuse the connection.
    refused.port = QStringLiteral("1");
    refused.database = QStringLiteral("records");
    refused.user = QStringLiteral("station");
    refused.station = QStringLiteral("L1");
    refused.sslmode = QStringLiteral("disable");
    enter(window, refused);
    // The detail button stays hidden until a test has failed.
    EXPECT_FALSE(window.cmdDetail()->isVisibleTo(&window));
    EXPECT_FALSE(testConnection(window));
    const QString shown = window.lblTest()->text();
    EXPECT_EQ(shown,
              QStringLiteral("连接失败：服务器拒绝连接：地址或端口不对，或数据库服务没有运行。"));
    // Works out the height the wrapped summary needs inside the label's contents rectangle, which
    // must not exceed the label's height.
    const QRect needed = window.lblTest()->fontMetrics().boundingRect(
        window.lblTest()->contentsRect(), Qt::TextWordWrap, shown);
    EXPECT_LE(needed.height(), window.lblTest()->height());
    ASSERT_TRUE(window.cmdDetail()->isVisibleTo(&window));
    EXPECT_TRUE(prompter.shown.isEmpty());
    // The detail goes through the prompter and carries the library's own text.
    window.cmdDetail()->click();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown.first().text.contains(QStringLiteral("Connection refused")))
        << prompter.shown.first().text.toStdString();
}

TEST(frmCentralTest, SendingOnWithoutAStationNameIsRefused) {
    QTemporaryDir dir;
    RecordingPrompter prompter;
    frmCentral window(dir.filePath(QStringLiteral("config.ini")),
                      dir.filePath(QStringLiteral("key")), prompter);
    // Sending is on but no station name has been entered, so OK has to refuse and name the missing
    // field.
    window.chkEnabled()->setChecked(true);
    QSignalSpy stored(&window, &frmCentral::stored);
    window.cmdOK()->click();
    EXPECT_TRUE(stored.isEmpty());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown.first().text.contains(QStringLiteral("工位名称")));
}

// Waits up to 60 s for label 6 to show a count such as "3条". If it never does, the EXPECT reports
// the label's last text.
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
    // The station name set here is the one the drained rows carry and the one typed into the
    // window below.
    CentralServer server(QStringLiteral("三号线"));
    ShippedAppDir appDir;
    {
        // Outbox and OutboxDrain are scoped to this block, so both are gone before the window is
        // built.
        Outbox outbox(appDir.file(QStringLiteral("outbox.mdb")),
                      appDir.file(QStringLiteral("record.mdb")), Defaults::databasePassword());
        for (const char* number : {"P1", "P2", "P3"}) {
            TestRecord test = finishedTest();
            test.productNo = QLatin1String(number);
            test.productBarcode = QStringLiteral("BC") + QLatin1String(number);
            outbox.release(outbox.hold(keyed(test), QString(), QString()));
        }
        OutboxDrain drain(server.settings(), outbox);
        // A single batch is expected to send all three held records.
        ASSERT_EQ(drain.sendBatch(), OutboxDrain::Step::Sent);
    }
    AppState app;
    RecordingPrompter prompter;
    frmParaCheck window(std::make_unique<RecordFileSource>(Defaults::databasePassword()), app,
                        prompter);
    window.addCentralSource(std::make_unique<CentralRecordSource>(server.settings()));
    // Index 1 is the central source added just above; index 0 is the record file source.
    window.cboSource()->setCurrentIndex(1);
    EXPECT_FALSE(window.txtRoad()->isReadOnly());
    window.txtRoad()->setText(QStringLiteral("三号线"));
    window.cmdOpen()->click();
    // A station name opens the source directly, so no file dialog should be asked for.
    EXPECT_TRUE(prompter.fileDialogs.isEmpty());
    ASSERT_TRUE(countLineSays(window, QStringLiteral("3条")));

    PgConnection holder(server.settings());
    // ACCESS EXCLUSIVE blocks even reads, so the window's lookup has to wait on the server.
    holder.run(QStringLiteral("BEGIN; LOCK TABLE record IN ACCESS EXCLUSIVE MODE"));
    window.takeBarcode(QStringLiteral("BCP2"));
    // takeBarcode has already returned while the lock is held, and the label still shows the old
    // count, so the lookup is not waiting on the window thread.
    EXPECT_TRUE(window.lbl(6)->text().contains(QStringLiteral("3条")))
        << window.lbl(6)->text().toStdString();
    // Rolling back frees the lock, so the pending lookup can finish and the count falls to one.
    holder.run(QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(countLineSays(window, QStringLiteral("1条")));
    EXPECT_EQ(window.lbl(4)->text(), QStringLiteral("P2"));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

} // namespace
