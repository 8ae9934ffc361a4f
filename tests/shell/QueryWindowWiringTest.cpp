/*
 * Runs the real main window against a tester pseudo-terminal and a scanner, and checks how the
 * query window shares scanned barcodes with the test start. While the query window is open, a scan
 * or a USB scanner's Enter looks the barcode up in the opened record file and must start no test.
 * Whether a start reached the tester is judged by the first bytes the tester receives after a
 * stop. The last test runs the simulated tester so that autosave writes into the very file being
 * queried.
 */
#include "query/frmParaCheck.h"
#include "settings/SoftSet.h"
#include "shell/MainController.h"
#include "shell/frmMain.h"
#include "support/EventPump.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/TesterSimProcess.h"
#include "tester/TestRun.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Records with these barcodes, in a record database beside the data folder's files.
QString recordFileWith(const ShippedAppDir& appDir, const QStringList& barcodes) {
    // Every record gets productno "No." plus its barcode and the same test date, so a lookup's
    // result can be recognised by lbl(4).
    QList<QVariantMap> records;
    for (const QString& barcode : barcodes) {
        records.append({{QStringLiteral("productbarcode"), barcode},
                        {QStringLiteral("productno"), QStringLiteral("No.") + barcode},
                        {QStringLiteral("testdate"), QStringLiteral("20240102")}});
    }
    return appDir.recordFileWith(QStringLiteral("line.mdb"), records);
}

// The real main window with the tester on Com1 and a serial scanner on Com2, both
// pseudo-terminals; a scanned code starts a test while the query window is closed.
class QueryWindowWiring : public testing::Test {
protected:
    void SetUp() override {
        // Turns on barcode scanning from Com2. STARTway is stored as given before the config is
        // written.
        appDir.storeSoftSet(SoftSetField::BarCode, true);
        appDir.storeSoftSet(SoftSetField::BarCom, QStringLiteral("Com2"));
        appDir.storeSoftSet(SoftSetField::STARTway, 3);
        // ScannersType 0 is the serial scanner case. The USB test rewrites the config with 1
        // before start-up.
        writeConfig(0);
    }

    void writeConfig(int scannersType) {
        appDir.writeConfig(QStringLiteral("[system]\r\nScannersType=%1\r\n[ports]\r\nCom1=%2\r\n"
                                          "Com2=%3\r\n")
                               .arg(scannersType)
                               .arg(tester.devicePath(), scanner.devicePath())
                               .toLocal8Bit());
    }

    void startUp() {
        controller = std::make_unique<MainController>(appDir.path(), window, prompter);
        controller->startUp();
        ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    }

    // Each click on the database button hands back whatever query window the controller holds. A
    // file is opened only when one is given, by queuing it as the answer to the open dialog.
    frmParaCheck* openQueryWindow(const QString& recordFile = {}) {
        window.cmdDataBase()->click();
        frmParaCheck* query = controller->windows().queryWindow();
        if (query && !recordFile.isEmpty()) {
            prompter.fileAnswers = {recordFile};
            query->cmdOpen()->click();
        }
        return query;
    }

    // No start reached the tester: the stop sent now is the first command it gets.
    bool noStartReachedTheTester() {
        // Clicking stop sends its command at once. If an earlier start had reached the tester, the
        // first two bytes read within 2 s would be that start instead of "#U".
        window.cmdStop()->click();
        return tester.receive(2, 2s) == QByteArray("#U");
    }

    ShippedAppDir appDir;
    PseudoTerminal tester;
    PseudoTerminal scanner;
    frmMain window;
    RecordingPrompter prompter;
    std::unique_ptr<MainController> controller;
};

} // namespace

TEST_F(QueryWindowWiring, OpensBesideTheMainWindowAndASecondClickResetsNothing) {
    startUp();
    frmParaCheck* query = openQueryWindow();
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->isVisible());
    EXPECT_TRUE(window.isEnabled());
    EXPECT_TRUE(controller->app().QueryWindowOpen);
    query->Check(2)->click();
    query->TXT(2)->setText(QStringLiteral("A1"));

    // A second click must return the same window with its condition checkbox and text untouched.
    EXPECT_EQ(openQueryWindow(), query);
    EXPECT_TRUE(query->Check(2)->isChecked());
    EXPECT_EQ(query->TXT(2)->text(), QStringLiteral("A1"));

    query->cmdCancle()->click();
    EXPECT_FALSE(controller->app().QueryWindowOpen);
    // Cancel clears QueryWindowOpen at once, but the window object goes away only later, so the
    // test pumps events until the controller reports no window.
    ASSERT_TRUE(
        pumpEventsUntil([&] { return controller->windows().queryWindow() == nullptr; }, 2s));
    frmParaCheck* again = openQueryWindow();
    ASSERT_NE(again, nullptr);
    // A fresh window starts from its load state, with condition 2 unchecked.
    EXPECT_FALSE(again->Check(2)->isChecked()) << "a new opening starts from the load state";
    EXPECT_TRUE(controller->app().QueryWindowOpen);
}

TEST_F(QueryWindowWiring, AScanWhileTheQueryWindowIsOpenLooksUpTheBarcodeAndStartsNoTest) {
    startUp();
    frmParaCheck* query = openQueryWindow(recordFileWith(appDir, {"BC-1", "BC-2", "BC-3"}));
    ASSERT_NE(query, nullptr);
    // A condition typed by hand before the scan. The scan must replace it, so Check(1) ends
    // unchecked.
    query->Check(1)->click();
    query->TXT(1)->setText(QStringLiteral("anything"));

    scanner.send("BC-2\r\n");
    // The scanned line arrives asynchronously over the pseudo-terminal, so the test waits up to 3
    // s for the count label to report one match.
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return query->lbl(6)->text() == QStringLiteral("符合条件的测试记录共 1条"); }, 3s))
        << query->lbl(6)->text().toStdString();
    EXPECT_EQ(query->lbl(4)->text(), QStringLiteral("No.BC-2"));
    EXPECT_EQ(query->TXT(4)->text(), QStringLiteral("BC-2"));
    EXPECT_FALSE(query->Check(1)->isChecked());
    // The main window's barcode box takes the scanned code too, yet no test may start.
    EXPECT_EQ(window.txtNote10()->text(), QStringLiteral("BC-2"));
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    EXPECT_TRUE(noStartReachedTheTester());
    EXPECT_FALSE(controller->testRun().Testing());
}

TEST_F(QueryWindowWiring, AScanBeforeAnyFileIsOpenIsRefusedByTheQueryWindow) {
    startUp();
    ASSERT_NE(openQueryWindow(), nullptr);
    // No file is open, so the lookup has nothing to search. The query window's refusal message is
    // the only result.
    scanner.send("BC-9\r\n");
    ASSERT_TRUE(pumpEventsUntil([&] { return !prompter.shown.isEmpty(); }, 3s));
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("查询条件有误，请重新输入！"));
    EXPECT_TRUE(noStartReachedTheTester());
}

TEST_F(QueryWindowWiring, AUsbScannersEnterLooksUpTheBoxWhileTheQueryWindowIsOpen) {
    // ScannersType 1 is the USB case. Here the barcode is typed into txtNote10 and Enter triggers
    // it, with no serial line involved.
    writeConfig(1);
    startUp();
    frmParaCheck* query = openQueryWindow(recordFileWith(appDir, {"BC-1", "BC-2", "BC-3"}));
    ASSERT_NE(query, nullptr);
    window.txtNote10()->setText(QStringLiteral("BC-3"));
    QTest::keyClick(window.txtNote10(), Qt::Key_Return);
    // The lookup happens within the key click itself, so no event pumping is needed before
    // checking the labels.
    EXPECT_EQ(query->lbl(6)->text(), QStringLiteral("符合条件的测试记录共 1条"));
    EXPECT_EQ(query->lbl(4)->text(), QStringLiteral("No.BC-3"));
    // The code in the box is left selected after the lookup.
    EXPECT_EQ(window.txtNote10()->selectedText(), QStringLiteral("BC-3"));

    // A start by this Enter would wait as long as the next one's and so reach the tester first:
    // the next start, then the stop, are the first bytes the tester gets.
    query->close();
    // With the query window closed, the same Enter sends the start "#G" to the tester.
    QTest::keyClick(window.txtNote10(), Qt::Key_Return);
    EXPECT_EQ(tester.receive(2, 2s), QByteArray("#G")) << "with the window closed Enter starts";
    EXPECT_TRUE(noStartReachedTheTester()) << "the Enter of the query started no test";
}

// Autosave writes the end of a test into the very file the query window has open; the writer
// is not held up, and the next query finds the new record.
TEST_F(QueryWindowWiring, AutosaveStoresIntoTheFileBeingQueriedAndTheNextQueryFindsIt) {
    // The record file starts with one old record, OLD-1.
    const QString database = recordFileWith(appDir, {"OLD-1"});
    const QString link = appDir.file(QStringLiteral("tester.tty"));
    // Runs the tester simulator on a link in the data folder at speed 20, with that folder's
    // sysset.mdb. Its link must exist before the config points Com1 at it.
    TesterSimProcess sim(link,
                         {QStringLiteral("--speed"), QStringLiteral("20"),
                          QStringLiteral("--sysset"), appDir.file(QStringLiteral("sysset.mdb"))});
    ASSERT_TRUE(sim.waitForLink(10s));
    // Autosave is set with savepath equal to the record file the query window will open.
    appDir.writeConfig(
        QStringLiteral("[system]\r\nautosave=1\r\nsavepath=%1\r\n[ports]\r\nCom1=%2\r\nCom2=%3\r\n")
            .arg(database, link, scanner.devicePath())
            .toLocal8Bit());
    startUp();
    // The save button is disabled because start-up restored autosave from the config.
    ASSERT_FALSE(window.cmdSave()->isEnabled()) << "autosave restored at start-up";
    frmParaCheck* query = openQueryWindow(database);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->lbl(6)->text(), QStringLiteral("您打开的文件中共 1条 测试记录"));

    window.txtNote10()->setText(QStringLiteral("NEW-1"));
    window.cmdGo()->click();
    // Waits up to 30 s for the simulator to log that line, then until both the test run and the
    // exporter report idle, so the record has been written.
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("> 59 00 45"), 30s));
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return !controller->testRun().Testing() && !controller->exporter().ExportBusy(); },
        10s));
    // The file was made without its workbook, which takes the old record before the new one.
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral("Excel文件“line.xlsx”补写了 1 条它缺少的测试记录。")});
    prompter.shown.clear();

    // The new barcode is found in the file the window still has open.
    query->takeBarcode(QStringLiteral("NEW-1"));
    EXPECT_EQ(query->lbl(6)->text(), QStringLiteral("符合条件的测试记录共 1条"));
    // A date range from 19000101 to 29991231 spans both records' dates, so the search must count
    // two.
    query->Check(4)->click();
    query->Check(5)->click();
    query->TXT(5)->setText(QStringLiteral("19000101"));
    query->TXT(6)->setText(QStringLiteral("29991231"));
    query->Command2()->click();
    EXPECT_EQ(query->lbl(6)->text(), QStringLiteral("符合条件的测试记录共 2条"));
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
}
