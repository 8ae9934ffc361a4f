/*
 * Drives the self-check window in two ways. SelfCheck runs the real main window and controller
 * against a simulated tester process, and checks which commands reach the tester for each way the
 * window is left. SelfCheckTiming builds the window alone, with callbacks for sending, mirroring
 * and the clock, and fires its timer by hand. In SelfCheck each test calls start(), then open(),
 * then waitUntilReady() when it needs Start. The main window stays disabled while the check window
 * is open and comes back enabled once the controller lets the window go.
 */
#include "platform/WidgetStyle.h"
#include "shell/MainController.h"
#include "shell/frmMain.h"
#include "support/EventPump.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/TesterSimProcess.h"
#include "tester/frmCheck.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// These are command lines as the simulator's transcript records them; commandsAfterStop() keeps
// only transcript lines that begin with '<', as these do.
const QString kSelfCheckMode = QStringLiteral("< 23 41");
const QString kSelfCheckBegin = QStringLiteral("< 23 5A");
const QString kStop = QStringLiteral("< 23 55");

// The real main window and self-check window against the simulated tester.
class SelfCheck : public testing::Test {
protected:
    // The simulator is started on a link inside the data folder, and its extra options always come
    // before the shipped settings database. Only after the link is up is it written as Com1, so
    // the controller's start-up finds the port ready. An empty prompter after startUp() means no
    // start-up step failed; otherwise the assert prints what was told.
    void start(const QStringList& simOptions = {}) {
        const QString link = appDir.file(QStringLiteral("tester.tty"));
        sim = std::make_unique<TesterSimProcess>(
            link, simOptions + QStringList{QStringLiteral("--sysset"),
                                           appDir.file(QStringLiteral("sysset.mdb"))});
        // An ASSERT inside a void helper only leaves start(), not the test, so a link that never
        // appears also shows up as later failures.
        ASSERT_TRUE(sim->waitForLink(10s));
        appDir.writeConfig(QStringLiteral("[ports]\r\nCom1=%1\r\n").arg(link).toLocal8Bit());
        controller = std::make_unique<MainController>(appDir.path(), window, prompter);
        controller->startUp();
        ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
        window.show();
    }

    // EXPECT is used rather than ASSERT, so a null window is still returned and the caller asserts
    // on it. The tester must have received the mode command within 5 s, and the main window must
    // already be disabled.
    frmCheck* open() {
        window.CmdCheck()->click();
        frmCheck* check = controller->windows().selfCheckWindow();
        EXPECT_NE(check, nullptr);
        EXPECT_TRUE(sim->waitForLine(kSelfCheckMode, 5s));
        EXPECT_FALSE(window.isEnabled());
        return check;
    }

    // Events are pumped so the window's real delay timer can fire and enable Start; the main
    // window must still be disabled at that point.
    void waitUntilReady(frmCheck* check) {
        ASSERT_TRUE(pumpEventsUntil([check] { return check->cmdStart()->isEnabled(); }, 5s));
        EXPECT_FALSE(window.isEnabled());
    }

    // Closed requires both conditions: the controller holds no self-check window and the main
    // window is enabled again. Either one alone is not enough.
    bool waitUntilClosed(std::chrono::milliseconds timeout) {
        return pumpEventsUntil(
            [this] {
                return controller->windows().selfCheckWindow() == nullptr && window.isEnabled();
            },
            timeout);
    }

    // Waits for the stop to reach the tester, then lists every command it received.
    QStringList commandsAfterStop() {
        // Without this wait the transcript could be read before the stop arrives, and the returned
        // list would lack it.
        EXPECT_TRUE(sim->waitForLine(kStop, 5s));
        QStringList commands;
        // Only lines starting with '<' are commands the tester received; all other transcript
        // lines are dropped.
        for (const QString& line : sim->transcript()) {
            if (line.startsWith(QLatin1Char('<'))) {
                commands.append(line);
            }
        }
        return commands;
    }

    ShippedAppDir appDir;
    frmMain window;
    RecordingPrompter prompter;
    std::unique_ptr<TesterSimProcess> sim;
    std::unique_ptr<MainController> controller;
};

} // namespace

// A freshly opened window has Start disabled until the delay passes, Cancel usable at once, a bar
// from 0 to 120, the fixed notes, and three empty result labels on the neutral background
// 0xE0E0E0.
TEST_F(SelfCheck, OpensWaitingWithItsLayout) {
    start();
    frmCheck* check = open();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->windowTitle(), QStringLiteral("本机自检"));
    EXPECT_FALSE(check->cmdStart()->isEnabled());
    EXPECT_TRUE(check->cmdCancle()->isEnabled());
    EXPECT_EQ(check->prgCheck()->maximum(), 120);
    EXPECT_EQ(check->prgCheck()->value(), 0);
    const QString notes[] = {"操作步骤:",        "1.连接好测试盒，",
                             "2.断开被测电器，", "3.按开始键开始自检,按取消键返回。",
                             "自检结果:",        "自检进度:"};
    for (int i = 0; i < frmCheck::kNotes; ++i) {
        EXPECT_EQ(check->lblNote(i)->text(), notes[i]) << i;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(check->lblResult(i)->text().isEmpty());
        EXPECT_EQ(WidgetStyle::background(check->lblResult(i)), 0xE0E0E0u);
    }
    check->cmdCancle()->click();
    EXPECT_TRUE(waitUntilClosed(5s));
}

// Cancel is pressed while Start is still disabled, so the tester must get the mode command
// followed directly by the stop, with no begin command.
TEST_F(SelfCheck, CancelBeforeStartCanBePressedLetsTheTesterGo) {
    start();
    frmCheck* check = open();
    ASSERT_NE(check, nullptr);
    ASSERT_FALSE(check->cmdStart()->isEnabled());
    check->cmdCancle()->click();
    EXPECT_EQ(commandsAfterStop(), (QStringList{kSelfCheckMode, kStop}));
    EXPECT_TRUE(waitUntilClosed(5s));
}

TEST_F(SelfCheck, CancelWhenReadyLetsTheTesterGo) {
    start();
    frmCheck* check = open();
    ASSERT_NE(check, nullptr);
    waitUntilReady(check);
    check->cmdCancle()->click();
    EXPECT_EQ(commandsAfterStop(), (QStringList{kSelfCheckMode, kStop}));
    EXPECT_TRUE(waitUntilClosed(5s));
}

// While a check runs Cancel is disabled, so the window's own close is the only way out; the stop
// must still follow the begin command.
TEST_F(SelfCheck, TheCloseBoxDuringACheckStillLetsTheTesterGo) {
    start();
    frmCheck* check = open();
    ASSERT_NE(check, nullptr);
    waitUntilReady(check);
    check->cmdStart()->click();
    ASSERT_TRUE(sim->waitForLine(kSelfCheckBegin, 5s));
    EXPECT_FALSE(check->cmdCancle()->isEnabled());
    EXPECT_FALSE(window.isEnabled());
    check->close();
    EXPECT_EQ(commandsAfterStop(), (QStringList{kSelfCheckMode, kSelfCheckBegin, kStop}));
    EXPECT_TRUE(waitUntilClosed(5s));
}

// At speed 10 the simulator finishes quickly. The window must copy the main window's three result
// texts but keep its own neutral background while the main window's labels change colour. It must
// then close by itself with the bar at 120.
TEST_F(SelfCheck, AWholeCheckMirrorsTheFirstThreeLinesAndEndsByItself) {
    start({QStringLiteral("--speed"), QStringLiteral("10")});
    frmCheck* check = open();
    ASSERT_NE(check, nullptr);
    // The lambda keeps the last value the bar reported, so the final value can still be read after
    // the window has closed.
    int progress = 0;
    QObject::connect(check->prgCheck(), &QProgressBar::valueChanged,
                     [&progress](int value) { progress = value; });
    waitUntilReady(check);
    check->cmdStart()->click();
    ASSERT_TRUE(sim->waitForLine(kSelfCheckBegin, 5s));

    // The last frame of the check is slot 2's verdict; once it is mirrored nothing changes.
    ASSERT_TRUE(pumpEventsUntil(
        [check] { return check->lblResult(2)->text().endsWith(QStringLiteral("√ ")); }, 20s))
        << check->lblResult(2)->text().toStdString();
    // Each slot's text must begin with its test's name, in slot order 0, 1, 2.
    const QString names[] = {"接地", "绝缘", "耐压"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(check->lblResult(i)->text(), window.lblResult(i)->text()) << i;
        EXPECT_TRUE(check->lblResult(i)->text().startsWith(names[i])) << i;
        EXPECT_EQ(WidgetStyle::background(check->lblResult(i)), 0xE0E0E0u) << i;
        EXPECT_NE(WidgetStyle::background(window.lblResult(i)), 0xE0E0E0u) << i;
    }
    EXPECT_GT(progress, 0);
    EXPECT_FALSE(window.isEnabled());

    // Nothing cancels here, so the window must end on its own once the check's time has run out.
    ASSERT_TRUE(waitUntilClosed(40s));
    EXPECT_EQ(progress, 120);
    EXPECT_EQ(commandsAfterStop(), (QStringList{kSelfCheckMode, kSelfCheckBegin, kStop}));
    // A check that ends by itself must show the operator no message.
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
}

// The controller is destroyed in the middle of a check; the stop must still reach the tester, and
// the window is not used afterwards.
TEST_F(SelfCheck, EndingTheProgramDuringACheckStillLetsTheTesterGo) {
    start();
    frmCheck* check = open();
    ASSERT_NE(check, nullptr);
    waitUntilReady(check);
    check->cmdStart()->click();
    ASSERT_TRUE(sim->waitForLine(kSelfCheckBegin, 5s));
    controller.reset();
    EXPECT_EQ(commandsAfterStop(), (QStringList{kSelfCheckMode, kSelfCheckBegin, kStop}));
}

namespace {

// The self-check window on a clock the test moves; the timer's firing is played by the test.
class SelfCheckTiming : public testing::Test {
protected:
    // The fake clock is set first and the timer's timeout is then emitted directly, so the window
    // sees exactly this time and the real timer never has to run.
    void fireAt(qint64 ms) {
        now = ms;
        ASSERT_TRUE(QMetaObject::invokeMethod(&check.tmrDelay(), "timeout"));
    }

    qint64 now = 0;
    QStringList sent;
    int mirrored = 0;
    // Sent commands are collected in sent. The mirror callback returns a text built from the slot
    // number and the counter mirrored. The clock reads now.
    frmCheck check{[this](const QString& command) { sent.append(command); },
                   [this](int line) { return QStringLiteral("第%1行 %2").arg(line).arg(mirrored); },
                   nullptr, [this] { return now; }};
};

} // namespace

// At 1199 ms the window is one millisecond short, so Start stays disabled and the timer is rearmed
// at 1 ms. At 1200 ms Start is enabled, the timer stops, and nothing has been sent.
TEST_F(SelfCheckTiming, StartIsOfferedTwelveHundredMillisecondsAfterOpening) {
    check.show();
    EXPECT_TRUE(check.tmrDelay().isActive());
    EXPECT_EQ(check.tmrDelay().interval(), 1200);
    fireAt(1199);
    EXPECT_FALSE(check.cmdStart()->isEnabled());
    EXPECT_EQ(check.tmrDelay().interval(), 1);
    fireAt(1200);
    EXPECT_TRUE(check.cmdStart()->isEnabled());
    EXPECT_FALSE(check.tmrDelay().isActive());
    EXPECT_TRUE(sent.isEmpty());
}

// Start is clicked at 2000 ms; it sends the begin command and switches the timer to 200 ms. A tick
// at 2199 is early and changes nothing. At 2200 the bar moves to 1 and each label shows the mirror
// text for its slot. At 2400 the bar moves to 2.
TEST_F(SelfCheckTiming,
       TheMirrorMovesEveryTwoHundredMillisecondsAndTheBarFillsInTwentyFourSeconds) {
    check.show();
    QSignalSpy closed(&check, &frmCheck::closed);
    fireAt(1200);
    now = 2000;
    check.cmdStart()->click();
    EXPECT_EQ(sent, QStringList{"#Z"});
    EXPECT_EQ(check.tmrDelay().interval(), 200);
    mirrored = 1;
    fireAt(2199);
    EXPECT_EQ(check.prgCheck()->value(), 0);
    EXPECT_TRUE(check.lblResult(0)->text().isEmpty());
    fireAt(2200);
    EXPECT_EQ(check.prgCheck()->value(), 1);
    EXPECT_EQ(check.lblResult(0)->text(), QStringLiteral("第0行 1"));
    EXPECT_EQ(check.lblResult(2)->text(), QStringLiteral("第2行 1"));
    EXPECT_EQ(check.tmrDelay().interval(), 200);
    mirrored = 2;
    fireAt(2400);
    EXPECT_EQ(check.prgCheck()->value(), 2);
    EXPECT_EQ(check.lblResult(1)->text(), QStringLiteral("第1行 2"));
    // 23999 ms after Start divided by 200 truncates to 119, so the check is not over yet: no close
    // and no stop.
    fireAt(2000 + 24000 - 1);
    EXPECT_EQ(check.prgCheck()->value(), 119);
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_EQ(sent, QStringList{"#Z"});
    // At exactly 24000 ms the count is 120, so the bar is full, closed is emitted once, the stop
    // is sent, and the timer ends.
    fireAt(2000 + 24000);
    EXPECT_EQ(check.prgCheck()->value(), 120);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(sent, (QStringList{"#Z", "#U"}));
    EXPECT_FALSE(check.tmrDelay().isActive());
}
