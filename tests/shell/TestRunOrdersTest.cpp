#include "shell/MainController.h"
#include "shell/TesterFrames.h"
#include "shell/frmMain.h"
#include "support/EventPump.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/SqliteReadBack.h"
#include "testinfo/frmSystem.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Orders of events a production line produces every day, played on the real main window with
// autosave and numbering on and the tester on a pseudo-terminal; what is stored is read back with
// the sqlite3 shell.
class TestRunOrders : public testing::Test {
protected:
    void SetUp() override {
        appDir.writeConfig(
            QStringLiteral(
                "[system]\r\nautosave=1\r\nsavepath=%1\r\nautoadd=1\r\n[ports]\r\nCom1=%2\r\n")
                .arg(database, tester.devicePath())
                .toLocal8Bit());
        controller = std::make_unique<MainController>(appDir.path(), window, prompter);
        controller->startUp();
        ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
        QObject::connect(&controller->testRun(), &TestRun::resultLineChanged,
                         [this] { ++lineUpdates; });
        QObject::connect(&controller->testRun(), &TestRun::stateChanged, [this] { ++changes; });
    }

    bool taken(const QByteArray& frame, const int& counter) {
        const int before = counter;
        tester.send(frame);
        return pumpEventsUntil([&] { return counter > before; }, 5s);
    }
    bool stored(qsizetype records) {
        return pumpEventsUntil(
            [&] {
                return SqliteReadBack::records(database) == records &&
                       !controller->endOfTestWorker().busy();
            },
            10s);
    }
    // One column of every stored record, in the order stored.
    QStringList column(const QString& name) const {
        return SqliteReadBack::lines(
            database, QStringLiteral("SELECT %1 FROM record ORDER BY rowid").arg(name));
    }
    static QByteArray failedResult(int slot) {
        QByteArray frame = TesterFrames::result(slot);
        frame[3] = static_cast<char>(1 << slot);
        return frame;
    }

    ShippedAppDir appDir;
    const QString database = appDir.file(QStringLiteral("line.mdb"));
    PseudoTerminal tester;
    frmMain window;
    RecordingPrompter prompter;
    std::unique_ptr<MainController> controller;
    int lineUpdates = 0;
    int changes = 0;
};

} // namespace

// The operator presses 启动 while a test runs (a product scanned early, a double press): the
// press is refused and told once, and the failed ground result that came before it is stored as
// failed with its reading.
TEST_F(TestRunOrders, AStartPressedDuringATestLeavesItsResultsAsTheyCame) {
    ASSERT_TRUE(taken(TesterFrames::event('S'), changes));
    ASSERT_TRUE(taken(failedResult(0), lineUpdates));
    window.cmdGo()->click();
    window.cmdGo()->click();
    ASSERT_TRUE(taken(TesterFrames::result(1), lineUpdates));
    ASSERT_TRUE(taken(TesterFrames::event('E'), changes));
    ASSERT_TRUE(stored(1));

    EXPECT_EQ(column(QStringLiteral("pass1")), QStringList{QStringLiteral("0")});
    EXPECT_NE(column(QStringLiteral("measured1")).value(0).trimmed(), QString());
    EXPECT_EQ(column(QStringLiteral("allpass")), QStringList{QStringLiteral("0")});
    const QStringList told = prompter.texts().filter(QStringLiteral("这次启动没有执行"));
    EXPECT_EQ(told.size(), 1) << prompter.texts().join('\n').toStdString();
}

// A test whose "S" never reached the program, right after a complete test: its first result
// begins it, so it gets a number of its own and the items it did not reach are stored untested,
// never with the previous product's readings.
TEST_F(TestRunOrders, ATestWithoutItsStartIsStoredWithOnlyItsOwnReadings) {
    ASSERT_TRUE(taken(TesterFrames::event('S'), changes));
    for (int slot = 0; slot < 3; ++slot) {
        ASSERT_TRUE(taken(TesterFrames::result(slot), lineUpdates));
    }
    ASSERT_TRUE(taken(TesterFrames::event('E'), changes));
    ASSERT_TRUE(stored(1));
    const QStringList kinds =
        SqliteReadBack::lines(database, QStringLiteral("SELECT kind2, kind3 FROM record"));
    ASSERT_EQ(kinds.size(), 1);
    ASSERT_NE(kinds.at(0), QStringLiteral("0|0")) << "the shipped group tests more than one item";

    ASSERT_TRUE(taken(TesterFrames::result(0), lineUpdates));
    ASSERT_TRUE(taken(TesterFrames::event('E'), changes));
    ASSERT_TRUE(stored(2));

    const QStringList numbers = column(QStringLiteral("productno"));
    ASSERT_EQ(numbers.size(), 2);
    EXPECT_NE(numbers.at(0), numbers.at(1));
    const QStringList second = SqliteReadBack::lines(
        database, QStringLiteral("SELECT kind2, measured2, pass2, kind3, measured3, pass3, allpass "
                                 "FROM record ORDER BY rowid DESC LIMIT 1"));
    ASSERT_EQ(second.size(), 1);
    const QStringList cells = second.at(0).split(QLatin1Char('|'));
    ASSERT_EQ(cells.size(), 7);
    for (int item = 0; item < 2; ++item) {
        if (cells.at(item * 3) == QStringLiteral("0")) {
            continue;
        }
        EXPECT_EQ(cells.at(item * 3 + 1).trimmed(), QString()) << "item " << item + 2;
        EXPECT_EQ(cells.at(item * 3 + 2), QStringLiteral("0")) << "item " << item + 2;
    }
    EXPECT_EQ(cells.at(6), QStringLiteral("0"));
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
}

// A start the tester does not answer is told, and the line is opened again: the next test the
// tester runs is followed as usual.
TEST_F(TestRunOrders, AStartTheTesterDoesNotAnswerIsToldAndTheLineStaysUsable) {
    controller->testRun().setAnswerTime(50);
    window.cmdGo()->click();
    ASSERT_EQ(tester.receive(2, 2s), QByteArray("#G"));
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return !prompter.texts().filter(QStringLiteral("测试仪没有响应")).isEmpty(); }, 5s));
    EXPECT_FALSE(controller->testRun().Testing());
    ASSERT_TRUE(taken(TesterFrames::event('S'), changes));
    EXPECT_EQ(controller->testRun().state(), RunState::Running);
}

// The test-information window opened during a test closes the tester line while it is open: the
// operator is told when it opens, and the test, whose frames went missing, is not stored.
TEST_F(TestRunOrders, ATestDuringTheTestInformationWindowIsToldAndNotStored) {
    ASSERT_TRUE(taken(TesterFrames::event('S'), changes));
    ASSERT_TRUE(taken(TesterFrames::result(0), lineUpdates));
    window.cmdsystem()->click();
    frmSystem* info = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<frmSystem*>(widget); found && found->isVisible()) {
            info = found;
        }
    }
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(prompter.texts().filter(QStringLiteral("测试信息设定窗口打开期间")).size(), 1);
    info->cmdCancle()->click();
    ASSERT_TRUE(taken(TesterFrames::result(1), lineUpdates));
    ASSERT_TRUE(taken(TesterFrames::event('E'), changes));
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return !prompter.texts().filter(QStringLiteral("没有保存")).isEmpty(); }, 5s));
    ASSERT_TRUE(stored(0));
}
