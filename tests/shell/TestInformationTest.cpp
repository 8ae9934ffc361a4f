/*
 * Drives the real main window and its controller over pseudo-terminal serial lines to check the
 * test-information window and product numbering. Each test starts a controller on the fixture's
 * data folder and opens frmSystem through the main window's button. It then checks what the window
 * leaves behind: whether the main window is enabled, which lines reopen, the stored soft settings
 * and the number shown on the board. Frames reach the program through the tester line, and the
 * event loop is pumped until a predicate holds, so each check waits on a visible change rather
 * than a fixed delay.
 */
#include "platform/Database.h"
#include "settings/CIniFile.h"
#include "settings/Defaults.h"
#include "settings/SoftSet.h"
#include "shell/MainController.h"
#include "shell/TesterFrames.h"
#include "shell/frmMain.h"
#include "support/EventPump.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "testinfo/frmSystem.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The tester on Com1, a serial scanner on Com2 and a spare line on Com3, all pseudo-terminals;
// Com4 to Com9 name absent devices.
class TestInformationTest : public testing::Test {
protected:
    void SetUp() override {
        // Every test begins with a serial scanner (ScannersType=0) whose line is Com2 in the soft
        // settings, so both the scanner line and the tester line on Com1 open at start-up.
        writeConfig("ScannersType=0\r\n");
        appDir.storeSoftSet(SoftSetField::BarCode, true);
        appDir.storeSoftSet(SoftSetField::BarCom, QStringLiteral("Com2"));
        appDir.storeSoftSet(SoftSetField::ProductType, QStringLiteral("DK-1500"));
    }

    // Writes a config with all nine Com entries: Com1 to Com3 point at the three pseudo-terminals
    // and Com4 to Com9 at paths that do not exist. A non-empty com1 replaces only the tester's
    // entry, so writeConfig("ScannersType=0\r\n", "/dev/no-such-tester") gives
    // Com1=/dev/no-such-tester while Com2 stays the scanner. The system text must end in CRLF
    // because the ports header is appended straight after it.
    void writeConfig(const QByteArray& system, const QString& com1 = QString()) {
        QByteArray content = "[system]\r\n" + system + "[ports]\r\n";
        const PseudoTerminal* ptys[] = {&tester, &scanner, &spare};
        for (int n = 1; n <= 9; ++n) {
            QString path =
                n <= 3 ? ptys[n - 1]->devicePath() : QStringLiteral("/dev/no-such-port-%1").arg(n);
            if (n == 1 && !com1.isEmpty()) {
                path = com1;
            }
            content += QStringLiteral("Com%1=%2\r\n").arg(n).arg(path).toUtf8();
        }
        appDir.writeConfig(content);
    }

    std::unique_ptr<MainController> startedController() {
        auto controller = std::make_unique<MainController>(appDir.path(), window, prompter);
        controller->startUp();
        // EXPECT rather than ASSERT, so the controller is still returned and the test goes on,
        // with every prompt's text in the failure message.
        EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
        return controller;
    }

    // Returns the first visible top-level frmSystem after the click, or null if none opened. The
    // QPointer lets later checks see whether the window was deleted after it closed.
    QPointer<frmSystem> openInformation() {
        window.cmdsystem()->click();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* info = qobject_cast<frmSystem*>(widget); info && info->isVisible()) {
                return info;
            }
        }
        return nullptr;
    }

    // The tester line works: a start reaches the device behind `line`.
    static bool startReaches(frmMain& window, PseudoTerminal& line) {
        window.cmdGo()->click();
        // Reads exactly two bytes within two seconds; anything other than "#G" on that line counts
        // as the start not arriving.
        return line.receive(2, 2s) == QByteArray("#G");
    }

    bool scanReachesBarcodeBox(const QByteArray& code) {
        // The code is terminated with CRLF and counts as received only once it appears in the
        // barcode box txtNote10.
        scanner.send(code + "\r\n");
        return pumpEventsUntil([&] { return window.txtNote10()->text() == code; }, 2s);
    }

    // The next number is written by the end-of-test worker, after the tick that gave one.
    bool numberStored(const QString& number) const {
        // Waits up to five seconds, longer than the other helpers, because the stored number is
        // written off the GUI thread by the worker.
        return pumpEventsUntil(
            [&] { return appDir.storedSoftSet(SoftSetField::ProductNo) == number; }, 5s);
    }

    bool deliverToTester(const QByteArray& frame, const std::function<bool()>& seen) {
        tester.send(frame);
        return pumpEventsUntil(seen, 2s);
    }

    ShippedAppDir appDir;
    PseudoTerminal tester;
    PseudoTerminal scanner;
    PseudoTerminal spare;
    frmMain window;
    RecordingPrompter prompter;
};

} // namespace

TEST_F(TestInformationTest, OpeningDisablesTheMainWindowAndFreesBothLinesForTheProbe) {
    auto controller = startedController();
    QPointer<frmSystem> info = openInformation();
    ASSERT_TRUE(info);
    EXPECT_FALSE(window.isEnabled());
    EXPECT_TRUE(info->isEnabled());
    // Only Com1 to Com3 can be opened, so three entries means the probe could also open the two
    // lines the program itself had been holding.
    EXPECT_EQ(info->cboTestport()->count(), 3) << "Com1 and Com2 were closed before probing";
    EXPECT_EQ(info->cboBarCom()->currentText(), QStringLiteral("Com2"));

    // Cancelling must hand both lines back: a start reaches the tester and a scan reaches the
    // barcode box.
    info->cmdCancle()->click();
    EXPECT_TRUE(window.isEnabled());
    EXPECT_TRUE(startReaches(window, tester));
    EXPECT_TRUE(scanReachesBarcodeBox("AFTER-CANCEL"));
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
}

TEST_F(TestInformationTest, ConfirmingUpdatesTheMainWindowAtOnceAndReopensWithTheNewPort) {
    auto controller = startedController();
    QPointer<frmSystem> info = openInformation();
    ASSERT_TRUE(info);
    // Txtsystem fields 3, 5 and 6 show up in lblNote 3, 4 and 7, while lblNote 5 keeps the product
    // type from the soft settings.
    info->Txtsystem(3)->setText(QStringLiteral("电饭煲"));
    info->Txtsystem(5)->setText(QStringLiteral("B100"));
    info->Txtsystem(6)->setText(QStringLiteral("李四"));
    info->cboTestport()->setCurrentText(QStringLiteral("Com3"));
    info->cboBarCom()->setCurrentText(QStringLiteral("Com2"));
    // Start mode 2 disables the start button, which is checked just after saving.
    info->Opt(2)->setChecked(true);
    info->cmdSave()->click();

    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    EXPECT_FALSE(window.cmdGo()->isEnabled());
    EXPECT_EQ(window.lblNote(3)->text(), QStringLiteral("电饭煲"));
    EXPECT_EQ(window.lblNote(4)->text(), QStringLiteral("B100"));
    EXPECT_EQ(window.lblNote(7)->text(), QStringLiteral("李四"));
    EXPECT_EQ(window.lblNote(5)->text(), QStringLiteral("DK-1500"));
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(controller->app().STARTway, 2);
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::Testport), QStringLiteral("Com3"));

    // The button is enabled by hand only so that startReaches can click it and show the tester
    // line reopened on Com3.
    window.cmdGo()->setEnabled(true);
    EXPECT_TRUE(startReaches(window, spare)) << "the tester line reopened on Com3";
    EXPECT_TRUE(scanReachesBarcodeBox("AFTER-CONFIRM"));
}

TEST_F(TestInformationTest, TheStartButtonFollowsTheConfirmedStartMode) {
    auto controller = startedController();
    // Pairs of start mode and expected button state. Mode 2 disables the button and modes 1 and 3
    // enable it; repeating 2 after 1 shows the state follows each confirmation, not only the
    // first.
    for (const auto& [way, enabled] : {std::pair{2, false}, {1, true}, {2, false}, {3, true}}) {
        QPointer<frmSystem> info = openInformation();
        ASSERT_TRUE(info);
        info->Opt(way)->setChecked(true);
        info->cmdSave()->click();
        EXPECT_EQ(window.cmdGo()->isEnabled(), enabled) << way;
    }
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
}

TEST_F(TestInformationTest, ALineThatCannotBeReopenedIsReportedAndTheWindowStillCloses) {
    auto controller = startedController();
    QPointer<frmSystem> info = openInformation();
    ASSERT_TRUE(info);
    // The config is rewritten after the window has opened, so reopening on close finds Com1
    // pointing at a missing device. The window is closed directly rather than through either
    // button.
    writeConfig("ScannersType=0\r\n", QStringLiteral("/dev/no-such-tester"));
    info->close();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("Com1")));
    EXPECT_TRUE(window.isEnabled());
    // The window may have been deleted on closing, so a null pointer passes as well as a hidden
    // window.
    EXPECT_TRUE(!info || !info->isVisible());
    EXPECT_TRUE(scanReachesBarcodeBox("SCANNER-STILL-OPENS"));
}

TEST_F(TestInformationTest, UsbScannerKeepsTheScannerLineClosedAfterConfirming) {
    auto controller = startedController();
    QPointer<frmSystem> info = openInformation();
    ASSERT_TRUE(info);
    // A USB scanner stores ScannersType=1 but leaves BarCom at Com2. Two poll rounds give the
    // program time to have read the scanner line, had it been open.
    info->optType(1)->setChecked(true);
    info->cmdSave()->click();
    EXPECT_EQ(appDir.configValue("ScannersType"), QStringLiteral("1"));
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::BarCom), QStringLiteral("Com2"));
    scanner.send("IGNORED\r\n");
    ASSERT_TRUE(TesterFrames::twoPollRoundsPassed(tester, window));
    EXPECT_TRUE(window.txtNote10()->text().isEmpty());
}

TEST_F(TestInformationTest, ATesterLineThatOpensOnClosingStartsThePoll) {
    // Start-up with a missing tester gives one prompt and no poll. The config is fixed before the
    // window opens, so cancelling reopens the tester from it, starts the poll and adds no prompt.
    writeConfig("ScannersType=0\r\n", QStringLiteral("/dev/no-such-tester"));
    MainController controller(appDir.path(), window, prompter);
    controller.startUp();
    ASSERT_EQ(prompter.shown.size(), 1);
    ASSERT_FALSE(controller.pollRunning());

    writeConfig("ScannersType=0\r\n");
    QPointer<frmSystem> info = openInformation();
    ASSERT_TRUE(info);
    info->cmdCancle()->click();
    EXPECT_EQ(prompter.shown.size(), 1) << prompter.texts().join('\n').toStdString();
    EXPECT_TRUE(controller.pollRunning());
    EXPECT_TRUE(TesterFrames::twoPollRoundsPassed(tester, window));
    EXPECT_TRUE(scanReachesBarcodeBox("POLLED"));
}

// Each number handed out is followed at once by the stored next one: a run that ends without
// the exit procedure (a crash, a power cut) starts the next run after the last number given.
TEST_F(TestInformationTest, EveryAdvanceStoresTheNextNumberAtOnce) {
    // Trace: the board shows A001 at start-up. The first S keeps A001 on the board and stores
    // A002. After a result and E, the next S puts A002 on the board and stores A003. A further S
    // with no result since keeps A002 and leaves A003 stored.
    writeConfig("ScannersType=0\r\nautoadd=1\r\n");
    appDir.storeSoftSet(SoftSetField::ProductNo, QStringLiteral("A001"));
    {
        auto controller = startedController();
        EXPECT_EQ(window.lblNote(4)->text(), QStringLiteral("A001"));
        const TestRun& run = controller->testRun();
        ASSERT_TRUE(
            deliverToTester(TesterFrames::event('S'), [&] { return !run.NewProductPending(); }));
        EXPECT_EQ(window.lblNote(4)->text(), QStringLiteral("A001"));
        EXPECT_TRUE(numberStored(QStringLiteral("A002")));
        ASSERT_TRUE(
            deliverToTester(TesterFrames::result(0), [&] { return run.NewProductPending(); }));
        ASSERT_TRUE(deliverToTester(TesterFrames::event('E'), [&] { return !run.Testing(); }));
        ASSERT_TRUE(
            deliverToTester(TesterFrames::event('S'), [&] { return !run.NewProductPending(); }));
        EXPECT_EQ(window.lblNote(4)->text(), QStringLiteral("A002"));
        EXPECT_TRUE(numberStored(QStringLiteral("A003")));
        ASSERT_TRUE(deliverToTester(TesterFrames::event('S'),
                                    [this] { return window.lblResult(0)->text().isEmpty(); }));
        EXPECT_EQ(window.lblNote(4)->text(), QStringLiteral("A002")) << "no result since";
        EXPECT_EQ(appDir.storedSoftSet(SoftSetField::ProductNo), QStringLiteral("A003"));
        EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    }
    // Once the first controller is destroyed, a new window and controller on the same folder must
    // start from the stored A003.
    frmMain nextWindow;
    MainController next(appDir.path(), nextWindow, prompter);
    next.startUp();
    EXPECT_EQ(nextWindow.lblNote(4)->text(), QStringLiteral("A003"));
    EXPECT_EQ(next.numbering().composedNumber(), QStringLiteral("A003"));
}

TEST_F(TestInformationTest, TheExitStoresTheNextNumberToo) {
    writeConfig("ScannersType=0\r\nautoadd=1\r\n");
    appDir.storeSoftSet(SoftSetField::ProductNo, QStringLiteral("A001"));
    auto controller = startedController();
    ASSERT_TRUE(deliverToTester(TesterFrames::event('S'),
                                [&] { return !controller->testRun().NewProductPending(); }));
    ASSERT_TRUE(deliverToTester(TesterFrames::event('P'),
                                [&] { return !controller->testRun().Testing(); }));
    // The stored number is set back to A001 by hand, so the A002 read afterwards can only have
    // been written by ExitProcedure.
    appDir.storeSoftSet(SoftSetField::ProductNo, QStringLiteral("A001"));
    controller->ExitProcedure();
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::ProductNo), QStringLiteral("A002"));
}

// Reopening the window mid-shift shows the next number, not the one stored at the last
// confirmation, and confirming it goes on from there.
TEST_F(TestInformationTest, ReconfirmingTheWindowMidShiftGoesOnFromTheNextNumber) {
    // Two tests run, A001 then A002, so the next number is A003. The window offers A003 and saving
    // keeps A002 on the board, with A003 announced in lblNextNo. The following S clears that
    // label, shows A003 and stores A004.
    writeConfig("ScannersType=0\r\nautoadd=1\r\n");
    appDir.storeSoftSet(SoftSetField::ProductNo, QStringLiteral("A001"));
    auto controller = startedController();
    const TestRun& run = controller->testRun();
    ASSERT_TRUE(
        deliverToTester(TesterFrames::event('S'), [&] { return !run.NewProductPending(); }));
    ASSERT_TRUE(deliverToTester(TesterFrames::result(0), [&] { return run.NewProductPending(); }));
    ASSERT_TRUE(deliverToTester(TesterFrames::event('E'), [&] { return !run.Testing(); }));
    ASSERT_TRUE(
        deliverToTester(TesterFrames::event('S'), [&] { return !run.NewProductPending(); }));
    ASSERT_EQ(window.lblNote(4)->text(), QStringLiteral("A002"));
    ASSERT_TRUE(deliverToTester(TesterFrames::result(0), [&] { return run.NewProductPending(); }));
    ASSERT_TRUE(deliverToTester(TesterFrames::event('E'), [&] { return !run.Testing(); }));

    QPointer<frmSystem> info = openInformation();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Txtsystem(5)->text(), QStringLiteral("A003"));
    info->cmdSave()->click();
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(window.lblNote(4)->text(), QStringLiteral("A002")) << "the test on the board";
    EXPECT_TRUE(window.lblNextNo()->text().endsWith(QStringLiteral("A003")));

    ASSERT_TRUE(
        deliverToTester(TesterFrames::event('S'), [&] { return !run.NewProductPending(); }));
    EXPECT_TRUE(window.lblNextNo()->text().isEmpty());
    EXPECT_EQ(window.lblNote(4)->text(), QStringLiteral("A003"));
    EXPECT_TRUE(numberStored(QStringLiteral("A004")));
}

TEST_F(TestInformationTest, ANextNumberThatCannotBeStoredIsTold) {
    writeConfig("ScannersType=0\r\nautoadd=1\r\n");
    appDir.storeSoftSet(SoftSetField::ProductNo, QStringLiteral("A001"));
    auto controller = startedController();
    // From here every soft-setting write fails. The S must bring one warning naming A002, and both
    // the board and the stored number stay at A001.
    appDir.refuseSoftSetChanges();
    tester.send(TesterFrames::event('S'));
    ASSERT_TRUE(pumpEventsUntil([this] { return !prompter.shown.isEmpty(); }, 3s));
    EXPECT_EQ(window.lblNote(4)->text(), QStringLiteral("A001"));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Warning);
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("A002")));
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::ProductNo), QStringLiteral("A001"));
}

TEST_F(TestInformationTest, WithNumberingOffTheExitLeavesTheStoredNumber) {
    // With autoadd=0 the first test shows P0001. Z9 is stored afterwards, and ExitProcedure must
    // leave it untouched.
    writeConfig("ScannersType=0\r\nautoadd=0\r\n");
    auto controller = startedController();
    ASSERT_TRUE(deliverToTester(TesterFrames::event('S'), [&controller] {
        return !controller->testRun().NewProductPending();
    }));
    EXPECT_EQ(window.lblNote(4)->text(), QStringLiteral("P0001"));
    appDir.storeSoftSet(SoftSetField::ProductNo, QStringLiteral("Z9"));
    controller->ExitProcedure();
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::ProductNo), QStringLiteral("Z9"));
}
