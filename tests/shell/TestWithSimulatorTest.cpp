/*
 * Runs the real main window and controller against a tester simulator process reached through a
 * link path in a fresh data folder. The tests check a whole test on screen, in the database and in
 * the workbook. Each test calls start, which launches the simulator, writes a config with Com1 at
 * the link plus any extra system settings, and starts the controller with no prompt allowed. The
 * tests wait on lines in the simulator's transcript to follow the tester, then pump the event loop
 * until the controller has finished the test and any export.
 */
#include "SheetReader.h"
#include "SpreadsheetClient.h"
#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "platform/WidgetStyle.h"
#include "settings/Defaults.h"
#include "shell/MainController.h"
#include "shell/frmMain.h"
#include "support/EventPump.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/SqliteReadBack.h"
#include "support/TesterSimProcess.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The real main window, started on a fresh data folder, talking to the simulated tester.
class TestWithSimulator : public testing::Test {
protected:
    // A failing ASSERT inside this void helper returns only from the helper, so the calling test
    // goes on and fails at its next check.
    void start(const QStringList& simOptions, const QString& extraConfig = {}) {
        startSimulator(simOptions);
        appDir.writeConfig(
            (QStringLiteral("[ports]\r\nCom1=%1\r\n").arg(link) + extraConfig).toLocal8Bit());
        controller = std::make_unique<MainController>(appDir.path(), window, prompter);
        controller->startUp();
        ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    }

    // A simulator started again comes back on the same link.
    void startSimulator(const QStringList& simOptions) {
        // The simulator is given the data folder's sysset.mdb through --sysset, next to the test's
        // own options.
        sim = std::make_unique<TesterSimProcess>(
            link, simOptions + QStringList{QStringLiteral("--sysset"),
                                           appDir.file(QStringLiteral("sysset.mdb"))});
        ASSERT_TRUE(sim->waitForLink(10s));
    }

    bool testerLineShows(const QString& words) {
        return pumpEventsUntil([&] { return window.lblTesterLine()->text().contains(words); }, 5s);
    }

    ShippedAppDir appDir;
    const QString link = appDir.file(QStringLiteral("tester.tty"));
    frmMain window;
    RecordingPrompter prompter;
    std::unique_ptr<TesterSimProcess> sim;
    std::unique_ptr<MainController> controller;
};

// Transcript lines that mark the tester's started, ended and stopped events. Tests wait for them
// with waitForLine, or search the transcript to show one never came.
const QString kStarted = QStringLiteral("> 59 00 53");
const QString kEnded = QStringLiteral("> 59 00 45");
const QString kStopped = QStringLiteral("> 59 00 50");

} // namespace

TEST_F(TestWithSimulator, AWholeTestShowsEveryItemWithItsVerdictAndColour) {
    start({QStringLiteral("--speed"), QStringLiteral("20")});
    window.cmdGo()->click();
    // Seeing the start command in the transcript first shows that the click reached the tester
    // before the end is awaited.
    ASSERT_TRUE(sim->waitForLine(QStringLiteral("< 23 47"), 5s));
    ASSERT_TRUE(sim->waitForLine(kEnded, 30s));
    ASSERT_TRUE(pumpEventsUntil([&] { return !controller->testRun().Testing(); }, 2s));

    const QString expectedStarts[] = {
        QStringLiteral("接地 25A    "), QStringLiteral("绝缘 1000V  "),
        QStringLiteral("耐压 1500V  "), QStringLiteral("泄漏 220V   "),
        QStringLiteral("功率 220V   "), QStringLiteral("启动 220V   ")};
    const std::uint32_t colours[] = {0xC0C0FF, 0xC0E0FF, 0xC0FFFF, 0xC0FFC0, 0xFFFFC0, 0xFFC0C0};
    // Each slot's text begins with its item name padded to the same width and ends with the pass
    // mark. The first two slots are 25 characters long and the rest 26, and each slot has its own
    // background colour from the table.
    for (int slot = 0; slot < 6; ++slot) {
        const QString text = window.lblResult(slot)->text();
        EXPECT_TRUE(text.startsWith(expectedStarts[slot])) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("0s  √ "))) << text.toStdString();
        EXPECT_EQ(text.size(), slot < 2 ? 25 : 26) << text.toStdString();
        EXPECT_EQ(WidgetStyle::background(window.lblResult(slot)), colours[slot]);
        EXPECT_TRUE(controller->board().TestSlots[static_cast<size_t>(slot)].Passed);
    }
}

TEST_F(TestWithSimulator, StopEndsTheRunningTestAtTheTester) {
    start({QStringLiteral("--speed"), QStringLiteral("1")});
    window.cmdGo()->click();
    ASSERT_TRUE(sim->waitForLine(kStarted, 5s));
    window.cmdStop()->click();
    ASSERT_TRUE(sim->waitForLine(kStopped, 5s));
    // An "S" sent before the stop arrived may still begin the test; its "P" ends it.
    EXPECT_TRUE(pumpEventsUntil([&] { return !controller->testRun().Testing(); }, 5s));
    // The stop must end the test at the tester without the simulator ever logging a normal end.
    EXPECT_FALSE(sim->transcript().contains(kEnded));
}

TEST_F(TestWithSimulator, AFailedItemEndsInACross) {
    // --fail takes a one-based item, so 3 makes slot 2, the third row, end in a cross and fail on
    // the board.
    start({QStringLiteral("--speed"), QStringLiteral("20"), QStringLiteral("--fail"),
           QStringLiteral("3")});
    window.cmdGo()->click();
    ASSERT_TRUE(sim->waitForLine(kEnded, 30s));
    ASSERT_TRUE(pumpEventsUntil([&] { return !controller->testRun().Testing(); }, 2s));
    EXPECT_TRUE(window.lblResult(2)->text().endsWith(QStringLiteral("× ")))
        << window.lblResult(2)->text().toStdString();
    EXPECT_FALSE(controller->board().TestSlots[2].Passed);
}

TEST_F(TestWithSimulator, WithAutosaveOnAFinishedTestLandsOnceInTheDatabaseAndTheWorkbook) {
    const QString database = appDir.file(QStringLiteral("line.mdb"));
    start({QStringLiteral("--speed"), QStringLiteral("20"), QStringLiteral("--fail"),
           QStringLiteral("leakage")},
          QStringLiteral("[system]\r\nautosave=1\r\nsavepath=%1\r\n").arg(database));
    // With autosave restored from the config the manual save button is disabled, so the single
    // record can only come from autosave.
    ASSERT_FALSE(window.cmdSave()->isEnabled()) << "autosave restored at start-up";
    window.txtNote10()->setText(QStringLiteral("BC-0001"));
    window.cmdGo()->click();
    ASSERT_TRUE(sim->waitForLine(kEnded, 30s));
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return !controller->testRun().Testing() && !controller->exporter().ExportBusy(); },
        10s));
    ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();

    Database db;
    db.open(database, Defaults::databasePassword());
    RecordSet record(db, QStringLiteral("record"));
    ASSERT_EQ(record.RecordCount(), 1);
    record.MoveFirst();
    EXPECT_EQ(record.Fields(QStringLiteral("productbarcode")).toString(),
              QStringLiteral("BC-0001"));
    EXPECT_EQ(record.Fields(QStringLiteral("productno")).toString(), window.lblNote(4)->text());
    EXPECT_FALSE(record.Fields(QStringLiteral("allpass")).toBool());
    for (int slot = 0; slot < 6; ++slot) {
        // Each slot takes eight columns starting at field 18: the base holds the item number
        // (slot+1) and base+3 its pass flag. For slot 3 the base is 42 and field 45 is false,
        // since leakage was made to fail.
        const int base = 18 + 8 * slot;
        EXPECT_EQ(record.Fields(base).toInt(), slot + 1);
        EXPECT_EQ(record.Fields(base + 3).toBool(), slot != 3) << slot;
    }

    // The workbook holds a header row and one data row. Cell 7 is the overall verdict, and items
    // take four cells each from cell 8, so leakage (slot 3) has its name at 20 and its mark at 23.
    const QStringList rows = SpreadsheetClient::rows(appDir.file(QStringLiteral("line.xlsx")));
    ASSERT_EQ(rows.size(), 2) << rows.join('\n').toStdString();
    const QStringList cells = rows.at(1).split(QLatin1Char('|'));
    ASSERT_GE(cells.size(), 32);
    EXPECT_EQ(cells.at(2), QStringLiteral("BC-0001"));
    EXPECT_EQ(cells.at(7), QStringLiteral("不合格"));
    EXPECT_EQ(cells.at(8 + 4 * 3), QStringLiteral("泄漏"));
    EXPECT_EQ(cells.at(11 + 4 * 3), QStringLiteral("×"));
}

// The tester goes in the middle of a test (its cable pulled, its power cut) and comes back on the
// same device path: the program notices, tells it once, takes the line up again by itself, and
// the next test runs and is stored; the interrupted one is not.
TEST_F(TestWithSimulator, ATesterThatGoesAndComesBackTestsAgainWithoutARestart) {
    const QString database = appDir.file(QStringLiteral("line.mdb"));
    start({QStringLiteral("--speed"), QStringLiteral("1")},
          QStringLiteral("[system]\r\nautosave=1\r\nsavepath=%1\r\n").arg(database));
    EXPECT_TRUE(window.lblTesterLine()->text().contains(QStringLiteral("已连接")))
        << window.lblTesterLine()->text().toStdString();
    window.cmdGo()->click();
    ASSERT_TRUE(sim->waitForLine(kStarted, 5s));

    sim.reset();
    // After the simulator object is dropped mid-test, the label must show the line lost and the
    // one prompt must say the test will not be saved.
    ASSERT_TRUE(testerLineShows(QStringLiteral("断开")));
    ASSERT_TRUE(pumpEventsUntil([&] { return !prompter.shown.isEmpty(); }, 5s));
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("不会保存")))
        << prompter.shown[0].text.toStdString();

    // The simulator comes back on the same link path, and the label must show the line connected
    // again without a restart.
    startSimulator({QStringLiteral("--speed"), QStringLiteral("20")});
    ASSERT_TRUE(testerLineShows(QStringLiteral("已连接")));
    window.cmdGo()->click();
    ASSERT_TRUE(sim->waitForLine(kEnded, 30s));
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return !controller->testRun().Testing() && !controller->exporter().ExportBusy(); },
        10s));
    EXPECT_TRUE(window.lblResult(5)->text().endsWith(QStringLiteral("√ ")))
        << window.lblResult(5)->text().toStdString();
    // Exactly one record and still only one prompt: the interrupted test was never stored, and the
    // reconnect was not announced again.
    EXPECT_EQ(SqliteReadBack::records(database), 1);
    EXPECT_EQ(prompter.shown.size(), 1) << prompter.texts().join('\n').toStdString();
}
