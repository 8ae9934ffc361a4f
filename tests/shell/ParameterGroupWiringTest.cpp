/*
 * Runs the parameter-group path end to end: a real frmMain and MainController talk to a simulated
 * tester through a link file. Each test clicks cmdparaset, works frmparaset, and reads both the
 * simulator's transcript and the main window's labels. SetUp has to run in order: the link must be
 * up before the config naming it Com1 is written, startUp comes after that, and the recording
 * prompter must have shown nothing.
 */
#include "params/frmparaset.h"
#include "shell/MainController.h"
#include "shell/frmMain.h"
#include "support/EventPump.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/TesterSimProcess.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The real main window on a fresh data folder, with the simulated tester on its tester line.
class ParameterGroupWiring : public testing::Test {
protected:
    // The simulator reads the sysset.mdb from the same data folder that the controller uses.
    void SetUp() override {
        const QString link = appDir.file(QStringLiteral("tester.tty"));
        sim = std::make_unique<TesterSimProcess>(
            link,
            QStringList{QStringLiteral("--speed"), QStringLiteral("20"), QStringLiteral("--sysset"),
                        appDir.file(QStringLiteral("sysset.mdb"))});
        ASSERT_TRUE(sim->waitForLink(10s));
        // The config is written with CRLF line ends and the link path in local 8-bit encoding.
        appDir.writeConfig(QStringLiteral("[ports]\r\nCom1=%1\r\n").arg(link).toLocal8Bit());
        controller = std::make_unique<MainController>(appDir.path(), window, prompter);
        controller->startUp();
        ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    }

    // The window comes from the controller's registry, which returns null once the window has
    // closed.
    frmparaset* openParameterWindow() {
        window.cmdparaset()->click();
        return controller->windows().parameterWindow();
    }

    ShippedAppDir appDir;
    // Members are destroyed in reverse order, so controller, built on window and prompter, goes
    // before both of them.
    frmMain window;
    RecordingPrompter prompter;
    std::unique_ptr<TesterSimProcess> sim;
    std::unique_ptr<MainController> controller;
};

QString spaces(int n) {
    return QString(n, QLatin1Char(' '));
}

} // namespace

TEST_F(ParameterGroupWiring, StartUpShowsTheSummaryOfTheActiveGroup) {
    EXPECT_EQ(window.lblparadis(0)->text(), QStringLiteral("第1组  频率50Hz  遇不合格项继续"));
    EXPECT_EQ(window.lblparadis(1)->text(),
              QStringLiteral(" 接地   25A    500mΩ   ") + spaces(7) + QStringLiteral("2s  "));
    EXPECT_EQ(window.lblparadis(6)->text(), QStringLiteral(" 启动   220V   1.0A     20.0A  4s  "));
    EXPECT_EQ(controller->board().TestSlots[2].ParamSecond, QStringLiteral("20.50mA "));
    EXPECT_EQ(controller->board().TestSlots[4].ParamThird, QStringLiteral("6000W   "));
}

TEST_F(ParameterGroupWiring, OpeningSendsUAndDisablesTheMainWindowUntilClosed) {
    frmparaset* paraWindow = openParameterWindow();
    ASSERT_NE(paraWindow, nullptr);
    EXPECT_TRUE(paraWindow->isVisible());
    EXPECT_FALSE(window.isEnabled());
    ASSERT_TRUE(sim->waitForLine(QStringLiteral("< 23 55"), 5s));
    paraWindow->close();
    // Closing completes through the event loop, so the test pumps events until the main window is
    // enabled again.
    ASSERT_TRUE(pumpEventsUntil([&] { return window.isEnabled(); }, 10s));
    EXPECT_EQ(controller->windows().parameterWindow(), nullptr);
}

TEST_F(ParameterGroupWiring, AConfirmedGroupReachesTheTesterAndRunsInTheNextTest) {
    frmparaset* paraWindow = openParameterWindow();
    ASSERT_NE(paraWindow, nullptr);
    paraWindow->cboGroup()->setCurrentIndex(2);
    paraWindow->cboTerm(1)->setCurrentIndex(4);
    paraWindow->txtExport(1)->setText(QStringLiteral("250"));
    paraWindow->txtOver(1)->setText(QStringLiteral("1.015"));
    paraWindow->cboExt(1)->setCurrentIndex(1);
    for (int n = 2; n <= 6; ++n) {
        paraWindow->cboTerm(n)->setCurrentIndex(0);
    }
    paraWindow->cboFrequ()->setCurrentIndex(0);
    paraWindow->cboGoon()->setCurrentIndex(0);
    paraWindow->cmdSave()->click();
    // Saving must raise no prompt; any text that was shown becomes the failure message.
    ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();

    ASSERT_TRUE(sim->waitForLine(QStringLiteral("< 23 53"), 5s));
    // Leakage 250 V, 1.015 mA is 101.5 hundredths and goes to the even 102, static, 2 s; stop
    // after a failure, 60 Hz.
    const QString frame = QStringLiteral("< 04 53 FA 00 66 00 02 00") +
                          QStringLiteral(" 00").repeated(41) + QStringLiteral(" 08 C1");
    ASSERT_TRUE(sim->waitForLine(frame, 5s)) << sim->transcript().join('\n').toStdString();
    ASSERT_TRUE(pumpEventsUntil([&] { return window.isEnabled(); }, 10s));
    EXPECT_EQ(window.lblparadis(0)->text(), QStringLiteral("第3组  频率60Hz  遇不合格项停止"));
    EXPECT_EQ(window.lblparadis(1)->text(), QStringLiteral(" 泄漏   250V   1.015mA  静态   2s  "));
    EXPECT_TRUE(window.lblparadis(2)->text().trimmed().isEmpty());
    EXPECT_EQ(controller->app().GroupNow, 3);

    window.cmdGo()->click();
    ASSERT_TRUE(sim->waitForLine(QStringLiteral("> 59 00 45"), 30s));
    ASSERT_TRUE(pumpEventsUntil([&] { return !controller->testRun().Testing(); }, 10s));
    EXPECT_TRUE(window.lblResult(0)->text().startsWith(QStringLiteral("泄漏 250V")))
        << window.lblResult(0)->text().toStdString();
    EXPECT_TRUE(window.lblResult(1)->text().isEmpty()) << window.lblResult(1)->text().toStdString();
}
