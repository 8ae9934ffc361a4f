/*
 * Checks how the main controller wires the statistics, query and history windows on a real main
 * window. SetUp stores bar-code scanning on Com2 and start way 3, makes a record file of three
 * products where two share BC-1, and runs start-up, which must tell nothing. Tests that use the
 * query window open it with openQueryWindowOnTheFile(), because the file answer it queues is what
 * the open button loads.
 */
#include "query/frmParaCheck.h"
#include "settings/SoftSet.h"
#include "shell/MainController.h"
#include "shell/frmMain.h"
#include "statistics/frmHistory.h"
#include "statistics/frmStatistics.h"
#include "support/EventPump.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

// The real main window with the tester on Com1 and a serial scanner on Com2 (pseudo-terminals),
// and a record file of three products to open in the query window.
class StatisticsWiring : public testing::Test {
protected:
    // The settings are stored before the controller starts, since start-up reads them then.
    void SetUp() override {
        appDir.storeSoftSet(SoftSetField::BarCode, true);
        appDir.storeSoftSet(SoftSetField::BarCom, QStringLiteral("Com2"));
        appDir.storeSoftSet(SoftSetField::STARTway, 3);
        appDir.writeConfig(QStringLiteral("[system]\r\nScannersType=0\r\n[ports]\r\nCom1=%1\r\n"
                                          "Com2=%2\r\n")
                               .arg(tester.devicePath(), scanner.devicePath())
                               .toLocal8Bit());
        QList<QVariantMap> records;
        // BC-1 appears twice and BC-2 once, which the history test sees as 2 rows and 1 row.
        for (const char* barcode : {"BC-1", "BC-2", "BC-1"}) {
            records.append({{QStringLiteral("productbarcode"), QString::fromLatin1(barcode)},
                            {QStringLiteral("testdate"), QStringLiteral("20240102")}});
        }
        recordFile = appDir.recordFileWith(QStringLiteral("line.mdb"), records);
        controller = std::make_unique<MainController>(appDir.path(), window, prompter);
        controller->startUp();
        ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    }

    frmParaCheck* openQueryWindowOnTheFile() {
        window.cmdDataBase()->click();
        frmParaCheck* query = controller->windows().queryWindow();
        // The answer is queued before the click because the open button asks the prompter for a
        // file.
        prompter.fileAnswers = {recordFile};
        query->cmdOpen()->click();
        return query;
    }

    // No start reached the tester: the stop sent now is the first command it gets.
    bool noStartReachedTheTester() {
        // A stop is sent on purpose: if the first two bytes the tester receives are the stop, no
        // start came before it.
        window.cmdStop()->click();
        return tester.receive(2, 2s) == QByteArray("#U");
    }

    ShippedAppDir appDir;
    PseudoTerminal tester;
    PseudoTerminal scanner;
    frmMain window;
    RecordingPrompter prompter;
    std::unique_ptr<MainController> controller;
    QString recordFile;
};

} // namespace

// A second click returns the same window, so the controller keeps only one statistics window.
TEST_F(StatisticsWiring, TheMainWindowButtonOpensOneStatisticsWindow) {
    window.cmdStatistics()->click();
    frmStatistics* statistics = controller->windows().statisticsWindow();
    ASSERT_NE(statistics, nullptr);
    EXPECT_TRUE(statistics->isVisible());
    window.cmdStatistics()->click();
    EXPECT_EQ(controller->windows().statisticsWindow(), statistics);
}

TEST_F(StatisticsWiring, TheQueryWindowOpensTheStatisticsOfItsFile) {
    frmParaCheck* query = openQueryWindowOnTheFile();
    query->cmdStatistics()->click();
    ASSERT_NE(controller->windows().statisticsWindow(), nullptr);
    EXPECT_EQ(controller->windows().statisticsWindow()->txtFile()->text(), recordFile);
    EXPECT_TRUE(controller->windows().statisticsWindow()->cmdRun()->isEnabled());
}

// History opens on the shown record's BC-1 with two rows. While it is open, a scanned BC-2 is
// looked up there and no test starts. Once both windows are closed the flag clears, and the next
// scan sends a start to the tester.
TEST_F(StatisticsWiring, TheShownRecordsHistoryOpensAndAScanIsLookedUpThereStartingNoTest) {
    frmParaCheck* query = openQueryWindowOnTheFile();
    ASSERT_TRUE(query->cmdHistory()->isEnabled());
    query->cmdHistory()->click();
    frmHistory* history = controller->windows().historyWindow();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->txtBarcode()->text(), QStringLiteral("BC-1"));
    EXPECT_EQ(history->tblHistory()->rowCount(), 2);
    EXPECT_TRUE(controller->app().HistoryWindowOpen);

    scanner.send("BC-2\r\n");
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return history->txtBarcode()->text() == QStringLiteral("BC-2"); }, 3s));
    EXPECT_EQ(history->tblHistory()->rowCount(), 1);
    EXPECT_TRUE(noStartReachedTheTester());

    query->close();
    history->close();
    EXPECT_FALSE(controller->app().HistoryWindowOpen);
    scanner.send("BC-3\r\n");
    EXPECT_EQ(tester.receive(2, 3s), QByteArray("#G")) << "with both windows closed a scan starts";
}

// The program's own windows open over the main window, fit the smallest screen a line station
// has, and are left with Escape as with their way-out button.
TEST_F(StatisticsWiring, OwnWindowsOpenCentredOverTheMainWindowFitTheScreenAndCloseOnEscape) {
    struct Case {
        const char* name;
        std::function<void()> open;
        const char* exitButton;
    };
    const Case cases[] = {
        {"frmCentral", [&] { window.cmdCentral()->click(); }, "cmdCancel"},
        {"frmStatistics", [&] { window.cmdStatistics()->click(); }, "cmdClose"},
        {"frmHistory", [&] { openQueryWindowOnTheFile()->cmdHistory()->click(); }, "cmdClose"},
    };
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        QWidget* shown = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String(c.name) && top->isVisible()) {
                shown = top;
            }
        }
        ASSERT_NE(shown, nullptr);
        // The 1024 by 768 limits apply to both the frame and the minimum size hint, so the window
        // neither opens larger nor needs more room.
        EXPECT_LE(shown->frameGeometry().width(), 1024);
        EXPECT_LE(shown->frameGeometry().height(), 768);
        EXPECT_LE(shown->minimumSizeHint().width(), 1024);
        EXPECT_LE(shown->minimumSizeHint().height(), 768);
        // Centres may differ by at most one pixel in Manhattan distance, which allows for rounding
        // with odd sizes.
        EXPECT_LE((shown->geometry().center() - window.geometry().center()).manhattanLength(), 1);
        const auto* exit = shown->findChild<QPushButton*>(QLatin1String(c.exitButton));
        ASSERT_NE(exit, nullptr);
        EXPECT_TRUE(exit->isVisible());

        // The window must be active before the key press so that Escape reaches it.
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        QTest::keyClick(shown, Qt::Key_Escape);
        EXPECT_FALSE(shown->isVisible());
    }
}
