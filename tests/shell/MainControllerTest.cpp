#include "shell/MainController.h"
#include "HeldRecordStore.h"
#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "platform/WidgetStyle.h"
#include "settings/Defaults.h"
#include "settings/SoftSet.h"
#include "shell/TesterFrames.h"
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
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

using namespace std::chrono_literals;

namespace {

const QString kAbsentDevice = QStringLiteral("/dev/no-such-device");

// A data folder whose tester port (Com1) and scanner port (Com2) are pseudo-terminals, unless a
// test names another device for them.
class MainControllerTest : public testing::Test {
protected:
    void SetUp() override { writeConfig(0); }

    void writeConfig(int scannersType, const QString& moreSystem = QString(),
                     const QString& com1 = QString(), const QString& com2 = QString()) {
        appDir.writeConfig(QStringLiteral("[system]\r\nScannersType=%1\r\n%2[ports]\r\nCom1=%3\r\n"
                                          "Com2=%4\r\n")
                               .arg(scannersType)
                               .arg(moreSystem, com1.isEmpty() ? tester.devicePath() : com1,
                                    com2.isEmpty() ? scanner.devicePath() : com2)
                               .toLocal8Bit());
    }

    // autosave on at the last exit, into a record file of this folder.
    QString autosaveInto() const {
        return QStringLiteral("autosave=1\r\nsavepath=%1\r\n")
            .arg(appDir.file(QStringLiteral("shift.mdb")));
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

    EXPECT_TRUE(window.lblTesterLine()->text().contains(QStringLiteral("已连接")));
    EXPECT_EQ(WidgetStyle::background(window.lblTesterLine()), 0xFFC0C0u);
    EXPECT_EQ(WidgetStyle::background(window.cmdGo()), 0x00C000u);

    window.cmdGo()->click();
    EXPECT_EQ(tester.receive(2, 2s), QByteArray("#G"));
    EXPECT_TRUE(controller.testRun().Testing());
}

// An absent tester reads as plainly as a lost one: bold white on red, and "启动" grey.
TEST_F(MainControllerTest, AnAbsentTesterStandsOutAndGreysTheStartButton) {
    writeConfig(0, QString(), kAbsentDevice);
    MainController controller(appDir.path(), window, prompter);
    controller.startUp();
    EXPECT_TRUE(window.lblTesterLine()->text().contains(QStringLiteral("未连接")))
        << window.lblTesterLine()->text().toStdString();
    EXPECT_EQ(WidgetStyle::background(window.lblTesterLine()), 0x0000D0u);
    EXPECT_EQ(WidgetStyle::background(window.cmdGo()), 0xC0C0C0u);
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
    EXPECT_FALSE(window.CmdSend()->isEnabled()) << "no settings, no remote transfer";
}

// What the operator types is echoed to the notes that a stored test takes; the echo must not
// move the caret.
TEST_F(MainControllerTest, TypingInTheBarcodeBoxLeavesTheCaretWhereTheOperatorPutsIt) {
    MainController controller(appDir.path(), window, prompter);
    QLineEdit* box = window.txtNote10();
    QTest::keyClicks(box, QStringLiteral("AB"));
    box->setCursorPosition(1);
    QTest::keyClicks(box, QStringLiteral("X"));
    EXPECT_EQ(box->text(), QStringLiteral("AXB"));
    EXPECT_EQ(box->cursorPosition(), 2);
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

namespace {

// An operator whose answers are those of `record`; the kinds below add what happens while a
// message is open.
class RecordedOperator : public Prompter {
public:
    std::optional<QString> openFileName(const QString& title, const QString& folder,
                                        const QString& filter) override {
        return record.openFileName(title, folder, filter);
    }
    std::optional<QString> saveFileName(const QString& title, const QString& folder,
                                        const QString& filter) override {
        return record.saveFileName(title, folder, filter);
    }

    RecordingPrompter record;
};

// Some desktops activate the main window again whenever a message box closes; this operator
// answers every message and the window is activated again at once.
class ReactivatingPrompter final : public RecordedOperator {
public:
    PromptAnswer message(const QString& title, const QString& text, PromptIcon icon,
                         PromptButtons buttons) override {
        const PromptAnswer answer = record.message(title, text, icon, buttons);
        if (activate && depth < kGiveUpDepth) {
            ++depth;
            activate();
            --depth;
        }
        return answer;
    }

    static constexpr int kGiveUpDepth = 20;
    std::function<void()> activate;
    int depth = 0;
};

} // namespace

TEST_F(MainControllerTest, AScannerThatWillNotOpenIsToldOnceNotAtEveryActivation) {
    appDir.storeSoftSet(SoftSetField::BarCode, true);
    writeConfig(1, QString(), QString(), kAbsentDevice);
    ReactivatingPrompter desktop;
    MainController controller(appDir.path(), window, desktop);
    desktop.activate = [&controller] { controller.activate(); };
    controller.startUp();
    ASSERT_TRUE(desktop.record.shown.isEmpty()) << "a USB scanner needs no line";

    writeConfig(0, QString(), QString(), kAbsentDevice);
    for (int click = 0; click < 8; ++click) {
        controller.activate();
    }
    ASSERT_EQ(desktop.record.shown.size(), 1);
    EXPECT_TRUE(desktop.record.shown[0].text.contains(QStringLiteral("Com2")));
    EXPECT_EQ(desktop.record.shown[0].icon, PromptIcon::Warning);

    writeConfig(1, QString(), QString(), kAbsentDevice);
    controller.activate();
    writeConfig(0, QString(), QString(), kAbsentDevice);
    controller.activate();
    controller.activate();
    EXPECT_EQ(desktop.record.shown.size(), 2) << "told again after the scanner type changed";
}

namespace {

// An operator who leaves a message open while `whileOpen` happens on the line.
class SlowOperator final : public RecordedOperator {
public:
    PromptAnswer message(const QString& title, const QString& text, PromptIcon icon,
                         PromptButtons buttons) override {
        const PromptAnswer answer = record.message(title, text, icon, buttons);
        if (const std::function<void()> during = std::exchange(whileOpen, nullptr)) {
            during();
        }
        return answer;
    }

    std::function<void()> whileOpen;
};

} // namespace

// A loose plug: the scanner line goes, comes back and goes again before the operator has closed
// the first message. That is one message; the line's label follows every change, and a loss
// after the message was closed is told again.
TEST_F(MainControllerTest, ALineThatFlapsWhileItsMessageIsOpenIsToldOnce) {
    const QString link = appDir.file(QStringLiteral("scanner.tty"));
    auto device = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(QFile::link(device->devicePath(), link));
    appDir.storeSoftSet(SoftSetField::BarCode, true);
    writeConfig(0, QString(), QString(), link);
    SlowOperator desktop;
    MainController controller(appDir.path(), window, desktop);
    controller.startUp();
    ASSERT_TRUE(desktop.record.shown.isEmpty()) << desktop.record.texts().join('\n').toStdString();
    const auto labelShows = [&](const QString& words) {
        return pumpEventsUntil([&] { return window.lblScannerLine()->text().contains(words); }, 5s);
    };
    ASSERT_TRUE(labelShows(QStringLiteral("Com2 已连接")));
    const auto unplug = [&] {
        device->hangUp();
        QFile::remove(link);
    };
    const auto plugIn = [&] {
        device = std::make_unique<PseudoTerminal>();
        QFile::link(device->devicePath(), link);
    };

    bool flapped = false;
    desktop.whileOpen = [&] {
        plugIn();
        flapped = labelShows(QStringLiteral("已连接"));
        unplug();
        flapped = flapped && labelShows(QStringLiteral("断开"));
    };
    unplug();
    ASSERT_TRUE(pumpEventsUntil([&] { return !desktop.record.shown.isEmpty(); }, 5s));
    EXPECT_TRUE(flapped);
    EXPECT_TRUE(desktop.record.shown[0].text.contains(QStringLiteral("Com2")));

    plugIn();
    ASSERT_TRUE(labelShows(QStringLiteral("已连接")));
    EXPECT_EQ(desktop.record.shown.size(), 1) << "the loss while the message was open";
    unplug();
    EXPECT_TRUE(pumpEventsUntil([&] { return desktop.record.shown.size() == 2; }, 5s));
}

// The poll sleeps while both lines are quiet and wakes at the first byte; what it then takes is
// framed as by a poll that never slept: a frame alone is one read, and bytes that arrive within
// one tick are still one read, judged by their total length.
TEST_F(MainControllerTest, AFrameAfterAQuietSpellIsFramedAsEver) {
    MainController controller(appDir.path(), window, prompter);
    controller.startUp();
    QSignalSpy lines(&controller.testRun(), &TestRun::resultLineChanged);
    QSignalSpy ended(&controller.testRun(), &TestRun::testEnded);
    const auto asleep = [&] {
        return pumpEventsUntil([&] { return !controller.pollAwake(); }, 2s);
    };
    ASSERT_TRUE(asleep());
    ASSERT_TRUE(controller.pollRunning());

    tester.send(TesterFrames::result(2));
    ASSERT_TRUE(pumpEventsUntil([&] { return lines.size() == 1; }, 2s));
    EXPECT_EQ(lines.at(0).at(0).value<ResultLine>().Slot, 2);
    EXPECT_FALSE(window.lblResult(2)->text().isEmpty());

    ASSERT_TRUE(asleep());
    tester.send(TesterFrames::result(1) + TesterFrames::event('E'));
    ASSERT_TRUE(pumpEventsUntil([&] { return lines.size() == 2; }, 2s));
    EXPECT_EQ(lines.at(1).at(0).value<ResultLine>().Slot, 1);
    // Asleep again: the read was taken whole, and its "E" was not seen on its own.
    ASSERT_TRUE(asleep());
    EXPECT_EQ(ended.size(), 0);

    tester.send(TesterFrames::event('E'));
    EXPECT_TRUE(pumpEventsUntil([&] { return ended.size() == 1; }, 2s));
}

// A record still being written when the operator leaves is waited for, and its outcome is told,
// before the program is let go: without the wait its outcome could not have been told by then.
TEST_F(MainControllerTest, ExitWaitsForTheRecordStillBeingWritten) {
    const auto store = std::make_shared<HeldRecordStore>();
    writeConfig(0, autosaveInto());
    MainController controller(appDir.path(), window, prompter, store);
    controller.startUp();
    ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    QSignalSpy started(&controller.testRun(), &TestRun::resultLinesCleared);
    tester.send(TesterFrames::event('S'));
    ASSERT_TRUE(pumpEventsUntil([&] { return started.size() == 1; }, 5s));
    tester.send(TesterFrames::event('E'));
    ASSERT_TRUE(pumpEventsUntil([&] { return store->gate.arrivals() == 1; }, 5s));
    bool workDoneAtExit = false;
    QObject::connect(&controller, &MainController::exitApproved,
                     [&] { workDoneAtExit = !controller.endOfTestWorker().busy(); });

    store->gate.open();
    controller.ExitProcedure();
    EXPECT_TRUE(workDoneAtExit);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("确定要退出测试系统吗？")});
    Database db;
    db.open(appDir.file(QStringLiteral("shift.mdb")), Defaults::databasePassword());
    EXPECT_EQ(RecordSet(db, QStringLiteral("record")).RecordCount(), 1);
}

namespace {

struct ExitAutosaveCase {
    const char* name;
    bool autosaveAtStart;
};

void PrintTo(const ExitAutosaveCase& c, std::ostream* os) {
    *os << c.name;
}

class ExitAutosave : public MainControllerTest,
                     public testing::WithParamInterface<ExitAutosaveCase> {};

} // namespace

// The parameter window disables the whole main window, manual save button included, while it is
// open; what the exit stores must not depend on that.
TEST_P(ExitAutosave, IsStoredAsTheRecordSavingHasItWhileTheMainWindowIsDisabled) {
    const QString path = appDir.file(QStringLiteral("shift.mdb"));
    writeConfig(0, GetParam().autosaveAtStart ? autosaveInto() : QString());
    MainController controller(appDir.path(), window, prompter);
    controller.startUp();
    ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    window.cmdparaset()->click();
    ASSERT_TRUE(controller.windows().parameterWindow());
    ASSERT_FALSE(window.cmdSave()->isEnabled());
    QSignalSpy exits(&controller, &MainController::exitApproved);

    controller.ExitProcedure();
    EXPECT_EQ(prompter.shown.size(), 1) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(exits.size(), 1);
    EXPECT_EQ(appDir.configValue("autosave"),
              GetParam().autosaveAtStart ? QStringLiteral("1") : QStringLiteral("0"));
    EXPECT_EQ(appDir.configValue("savepath"), GetParam().autosaveAtStart ? path : QString());
}

INSTANTIATE_TEST_SUITE_P(States, ExitAutosave,
                         testing::Values(ExitAutosaveCase{"AutosaveOff", false},
                                         ExitAutosaveCase{"AutosaveOn", true}),
                         [](const testing::TestParamInfo<ExitAutosaveCase>& info) {
                             return info.param.name;
                         });
