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
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kSelfCheckMode = QStringLiteral("< 23 41");
const QString kSelfCheckBegin = QStringLiteral("< 23 5A");
const QString kStop = QStringLiteral("< 23 55");

// The real main window and self-check window against the simulated tester.
class SelfCheck : public testing::Test {
protected:
    void start(const QStringList& simOptions = {}) {
        const QString link = appDir.file(QStringLiteral("tester.tty"));
        sim = std::make_unique<TesterSimProcess>(
            link, simOptions + QStringList{QStringLiteral("--sysset"),
                                           appDir.file(QStringLiteral("sysset.mdb"))});
        ASSERT_TRUE(sim->waitForLink(10s));
        appDir.writeConfig(QStringLiteral("[ports]\r\nCom1=%1\r\n").arg(link).toLocal8Bit());
        controller = std::make_unique<MainController>(appDir.path(), window, prompter);
        controller->startUp();
        ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
        window.show();
    }

    frmCheck* open() {
        window.CmdCheck()->click();
        frmCheck* check = controller->selfCheckWindow();
        EXPECT_NE(check, nullptr);
        EXPECT_TRUE(sim->waitForLine(kSelfCheckMode, 5s));
        EXPECT_FALSE(window.isEnabled());
        return check;
    }

    void waitUntilReady(frmCheck* check) {
        ASSERT_TRUE(pumpEventsUntil([check] { return check->cmdStart()->isEnabled(); }, 5s));
        EXPECT_FALSE(window.isEnabled());
    }

    bool waitUntilClosed(std::chrono::milliseconds timeout) {
        return pumpEventsUntil(
            [this] { return controller->selfCheckWindow() == nullptr && window.isEnabled(); },
            timeout);
    }

    // Waits for the stop to reach the tester, then lists every command it received.
    QStringList commandsAfterStop() {
        EXPECT_TRUE(sim->waitForLine(kStop, 5s));
        QStringList commands;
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

TEST_F(SelfCheck, AWholeCheckMirrorsTheFirstThreeLinesAndEndsByItself) {
    start({QStringLiteral("--speed"), QStringLiteral("10")});
    frmCheck* check = open();
    ASSERT_NE(check, nullptr);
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
    const QString names[] = {"接地", "绝缘", "耐压"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(check->lblResult(i)->text(), window.lblResult(i)->text()) << i;
        EXPECT_TRUE(check->lblResult(i)->text().startsWith(names[i])) << i;
        EXPECT_EQ(WidgetStyle::background(check->lblResult(i)), 0xE0E0E0u) << i;
        EXPECT_NE(WidgetStyle::background(window.lblResult(i)), 0xE0E0E0u) << i;
    }
    EXPECT_GT(progress, 0);
    EXPECT_FALSE(window.isEnabled());

    ASSERT_TRUE(waitUntilClosed(40s));
    EXPECT_EQ(progress, 120);
    EXPECT_EQ(commandsAfterStop(), (QStringList{kSelfCheckMode, kSelfCheckBegin, kStop}));
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
}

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
