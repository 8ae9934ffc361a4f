#include "shell/MainController.h"
#include "platform/Database.h"
#include "platform/WidgetStyle.h"
#include "settings/CIniFile.h"
#include "settings/Defaults.h"
#include "settings/SoftSet.h"
#include "shell/frmMain.h"
#include "support/EventPump.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A data folder whose tester port (Com1) and scanner port (Com2) are pseudo-terminals.
class MainControllerTest : public testing::Test {
protected:
    void SetUp() override { writeConfig(0); }

    void writeConfig(int scannersType) {
        appDir.writeConfig(QStringLiteral("[system]\r\nScannersType=%1\r\n[ports]\r\nCom1=%2\r\n"
                                          "Com2=%3\r\n")
                               .arg(scannersType)
                               .arg(tester.devicePath(), scanner.devicePath())
                               .toLocal8Bit());
    }

    ShippedAppDir appDir;
    PseudoTerminal tester;
    PseudoTerminal scanner;
    frmMain window;
    RecordingPrompter prompter;
};

} // namespace

TEST_F(MainControllerTest, StartUpFillsThePanelOpensTheTesterLineAndStartsThePoll) {
    MainController controller(appDir.path(), window, prompter);
    controller.startUp();
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(controller.pollRunning());
    EXPECT_FALSE(window.lblNote(1)->text().isEmpty());
    EXPECT_EQ(window.lblNote(8)->text(),
              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(window.lblNote(9)->text().size(), 8);

    window.cmdGo()->click();
    EXPECT_EQ(tester.receive(2, 2s), QByteArray("#G"));
    EXPECT_TRUE(controller.testRun().Testing());
}

TEST_F(MainControllerTest, MissingSettingsDatabaseGivesOneMessageAndAUsableWindow) {
    QFile::remove(appDir.file(QStringLiteral("sysset.mdb")));
    MainController controller(appDir.path(), window, prompter);
    controller.startUp();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Warning);
    EXPECT_FALSE(prompter.shown[0].text.isEmpty());
    EXPECT_FALSE(controller.pollRunning());
    EXPECT_TRUE(window.cmdGo()->isEnabled());
}

TEST_F(MainControllerTest, AbsentTesterPortStopsStartUpBeforeThePoll) {
    appDir.writeConfig("[ports]\r\nCom1=/dev/no-such-tester\r\n");
    MainController controller(appDir.path(), window, prompter);
    controller.startUp();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("Com1")));
    EXPECT_FALSE(controller.pollRunning());
}

struct StartModeCase {
    int startWay;
    bool goEnabled;
};

void PrintTo(const StartModeCase& c, std::ostream* os) {
    *os << "STARTway " << c.startWay;
}

class StartMode : public MainControllerTest, public testing::WithParamInterface<StartModeCase> {};

TEST_P(StartMode, DecidesWhetherTheStartButtonIsEnabled) {
    appDir.storeSoftSet(SoftSetField::STARTway, GetParam().startWay);
    MainController controller(appDir.path(), window, prompter);
    controller.startUp();
    EXPECT_EQ(window.cmdGo()->isEnabled(), GetParam().goEnabled);
}

INSTANTIATE_TEST_SUITE_P(Modes, StartMode,
                         testing::Values(StartModeCase{1, true}, StartModeCase{2, false},
                                         StartModeCase{3, true}));

TEST_F(MainControllerTest, TransferOffDisablesManualSendingAndMarksTheFtpButton) {
    appDir.storeSoftSet(SoftSetField::FTPen, false);
    MainController controller(appDir.path(), window, prompter);
    controller.startUp();
    EXPECT_FALSE(window.CmdSend()->isEnabled());
    EXPECT_EQ(WidgetStyle::background(window.CmdFTP()), 0xFFC0FFu);
}

TEST_F(MainControllerTest, SerialScannerOpensAndClosesWithTheScannerTypeAtActivation) {
    appDir.storeSoftSet(SoftSetField::BarCode, true);
    appDir.storeSoftSet(SoftSetField::STARTway, 1);
    MainController controller(appDir.path(), window, prompter);
    controller.startUp();
    ASSERT_TRUE(prompter.shown.isEmpty());

    scanner.send("AB-1234\r\n");
    ASSERT_TRUE(pumpEventsUntil([&] { return window.txtNote10()->text() == "AB-1234"; }, 3s));

    writeConfig(1);
    controller.activate();
    scanner.send("ZZ\r\n");
    pumpEventsUntil([] { return false; }, 200ms);
    EXPECT_EQ(window.txtNote10()->text(), QStringLiteral("AB-1234")) << "USB type closes the port";
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(MainControllerTest, ExitIsRefusedWhileATestRunsAndAsksOtherwise) {
    MainController controller(appDir.path(), window, prompter);
    controller.startUp();
    QSignalSpy exits(&controller, &MainController::exitApproved);

    window.cmdGo()->click();
    controller.ExitProcedure();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("系统正在测试，请停止后退出！"));
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Information);
    EXPECT_EQ(exits.size(), 0);

    window.cmdStop()->click();
    prompter.answers = {PromptAnswer::Cancel};
    controller.ExitProcedure();
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("确定要退出测试系统吗？"));
    EXPECT_EQ(prompter.shown.last().buttons, PromptButtons::OkCancel);
    EXPECT_EQ(exits.size(), 0);
    EXPECT_TRUE(appDir.configValue("autosave").isEmpty());

    controller.ExitProcedure();
    EXPECT_EQ(exits.size(), 1);
    EXPECT_EQ(appDir.configValue("autosave"), QStringLiteral("0"));
}
