/*
 * Drives the test-information settings window, frmSystem, through its public widgets. The tests
 * check what it loads at opening, which controls each choice enables, and how confirming validates
 * its fields and then writes the SoftSet database and the config ini. They also check what
 * cancelling or closing does. SetUp gives each test a fresh application directory, three
 * pseudo-terminals mapped as Com1, Com3 and Com4, and a SoftSet over the copied database. The
 * window is built on these plus a recording prompter and recording ports, so prompts, port
 * closing, probing and reopening can be checked afterwards. Anything the window reads at opening
 * must be stored or written before open() is called.
 */
#include "testinfo/frmSystem.h"

#include "common/AppState.h"
#include "platform/Database.h"
#include "platform/QtSerialPort.h"
#include "settings/CIniFile.h"
#include "settings/Defaults.h"
#include "settings/PortMap.h"
#include "settings/SoftSet.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "testinfo/ProductNumbering.h"
#include "testinfo/TestInfoPorts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace {

// Stands in for the main window's two lines: the probe is a real port object on the mapped
// devices; closing and reopening are recorded, and reopening fails as scripted.
class RecordingPorts final : public TestInfoPorts {
public:
    // The probe resolves port names through a PortMap over the ini at iniPath, so it can reach the
    // pseudo-terminals listed in the fixture's [ports] section.
    explicit RecordingPorts(const QString& iniPath) : probe(PortMap(iniPath).resolver()) {}

    void closePorts() override { ++closes; }
    // Notes whether probing came after at least one closePorts call; the opening test relies on
    // this to check that the window's lines are closed before it probes the ports.
    SerialPort& probePort() override {
        probedAfterClose = closes > 0;
        return probe;
    }
    // Each call appends the interface it was given, so a test can count reopenings and see which
    // interface was passed; the scripted failures go back to the window as the messages it must
    // show.
    QStringList reopenPorts(int scannersType) override {
        reopened.append(scannersType);
        return failures;
    }

    QtSerialPort probe;
    int closes = 0;
    bool probedAfterClose = false;
    QList<int> reopened;
    // Empty by default, which the window sees as every line reopening without error.
    QStringList failures;
};

// Collects the entries in display order, so a whole list can be compared at once.
QStringList items(const QComboBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts.append(list->itemText(i));
    }
    return texts;
}

// Com1, Com3 and Com4 are free pseudo-terminals; the other numbers name absent devices.
class frmSystemTest : public testing::Test {
protected:
    // The config is written before anything reads it, and AppDir points at the copied directory,
    // so the window and configBytes() use the same ini; SoftSet is only emplaced once the database
    // is open, because it is built on that connection.
    void SetUp() override {
        writeConfig(QByteArray());
        app.AppDir = appDir.path();
        db.open(appDir.file(QStringLiteral("sysset.mdb")), Defaults::databasePassword());
        softSet.emplace(db);
    }

    // Builds "[system]\r\n" + system + "[ports]\r\n" followed by Com1 to Com9, so system must end
    // each of its lines with CRLF. Only Com1, Com3 and Com4 point at live pseudo-terminals; the
    // others name paths that do not exist and so can never open. For example,
    // writeConfig("autoadd=1\r\n") puts that key under [system] and maps Com2 to
    // /dev/no-such-port-2.
    void writeConfig(const QByteArray& system) {
        QByteArray content = "[system]\r\n" + system + "[ports]\r\n";
        for (int n = 1; n <= 9; ++n) {
            const PseudoTerminal* pty = n == 1 ? &com1 : n == 3 ? &com3 : n == 4 ? &com4 : nullptr;
            const QString path =
                pty ? pty->devicePath() : QStringLiteral("/dev/no-such-port-%1").arg(n);
            content += QStringLiteral("Com%1=%2\r\n").arg(n).arg(path).toUtf8();
        }
        appDir.writeConfig(content);
    }

    // Stores straight away so that a window opened afterwards reads the value.
    void setStored(const char* field, const QVariant& value) {
        softSet->assign(QLatin1String(field), value);
        softSet->store();
    }

    // Returns an empty array when the file cannot be opened; tests compare the bytes before and
    // after an action to show that nothing was written.
    QByteArray configBytes() const {
        QFile file(app.configIniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Each call builds a new window on the fixture's shared objects, so it sees whatever is stored
    // or written at that moment.
    std::unique_ptr<frmSystem> open() {
        return std::make_unique<frmSystem>(*softSet, app, numbering, ports, prompter);
    }

    // Ten values that pass the checks and differ from the shipped ones.
    static void enterValidFields(frmSystem& window) {
        // Index 0 is an unused placeholder, so texts[i] lines up with Txtsystem(i) for i from 1 to
        // 10.
        const char* texts[] = {"",     "公司", "A01", "水壶", "DK-1500", "P0001",
                               "张三", "01",   "DD1", "BJ1",  "500"};
        for (int i = 1; i <= 10; ++i) {
            window.Txtsystem(i)->setText(QString::fromUtf8(texts[i]));
        }
    }

    // Sends FocusIn directly to the field, with no shown window and no real focus change; this is
    // enough for the window to take the field as the current one.
    static void focusField(frmSystem& window, int index) {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(window.Txtsystem(index), &in);
    }

    ShippedAppDir appDir;
    PseudoTerminal com1;
    PseudoTerminal com3;
    PseudoTerminal com4;
    AppState app;
    Database db;
    // Held in an optional so it can be built in SetUp, after db has been opened.
    std::optional<SoftSet> softSet;
    ProductNumbering numbering;
    RecordingPrompter prompter;
    // Members are initialised in declaration order, so appDir already exists when this path is
    // taken from it.
    RecordingPorts ports{appDir.file(QStringLiteral("config.ini"))};
};

} // namespace

// With an empty [system] section and the database as shipped, every field shows its stored value.
// Only Com1, Com3 and Com4 open, so the tester list offers just those three. The scanner list
// leaves out the tester's current port, Com1, and has nothing selected.
TEST_F(frmSystemTest, OpeningLoadsTheStoredSettingsAndOffersOnlyThePortsThatOpen) {
    auto window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("测试信息设定"));
    EXPECT_EQ(window->size(), QSize(640, 445));
    EXPECT_EQ(window->Txtsystem(1)->text(), appDir.storedSoftSet(SoftSetField::Corporation));
    EXPECT_EQ(window->Txtsystem(4)->text(), appDir.storedSoftSet(SoftSetField::ProductType));
    EXPECT_EQ(window->Txtsystem(5)->text(), appDir.storedSoftSet(SoftSetField::ProductNo));
    EXPECT_EQ(window->Txtsystem(10)->text(), appDir.storedSoftSet(SoftSetField::BlockNo));

    EXPECT_EQ(ports.closes, 1);
    EXPECT_TRUE(ports.probedAfterClose);
    // The probe is closed again after probing, so the window does not hold the port it tested.
    EXPECT_FALSE(ports.probe.PortOpen());
    EXPECT_EQ(items(window->cboTestport()), QStringList({"Com1", "Com3", "Com4"}));
    EXPECT_EQ(window->cboTestport()->currentText(), QStringLiteral("Com1"));
    EXPECT_EQ(items(window->cboBarCom()), QStringList({"Com3", "Com4"}));
    EXPECT_EQ(window->cboBarCom()->currentIndex(), -1);
    EXPECT_EQ(items(window->cboBaudrate()), QStringList({"2400", "4800", "9600"}));
    EXPECT_EQ(window->cboBaudrate()->currentText(), QStringLiteral("9600"));

    EXPECT_FALSE(window->chkBarCode()->isChecked());
    EXPECT_FALSE(window->optType(0)->isEnabled());
    EXPECT_FALSE(window->optType(1)->isEnabled());
    EXPECT_FALSE(window->cboBarCom()->isEnabled());
    EXPECT_TRUE(window->Opt(3)->isChecked());
    EXPECT_TRUE(window->optAutoAdd2()->isChecked()) << "no autoadd key reads as 0";
    EXPECT_EQ(window->CurrentField(), 1);
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// Com2 maps to a device that does not exist, so it is not offered and the tester falls back to the
// first entry. 19200 is not among the three baud rates, so no rate is selected.
TEST_F(frmSystemTest, AStoredTesterPortThatIsNotFreeGivesWayToTheFirstFreeOne) {
    setStored(SoftSetField::Testport, QStringLiteral("Com2"));
    setStored(SoftSetField::TestBaudrate, QStringLiteral("19200"));
    auto window = open();
    EXPECT_EQ(window->cboTestport()->currentText(), QStringLiteral("Com1"));
    EXPECT_EQ(window->cboBaudrate()->currentIndex(), -1);
}

// BarCode ticks the scanner box. ScannersType=0 enables the scanner list, which drops the tester's
// Com3 and keeps the stored Com4; autoadd=1 ticks the first numbering option. In the second
// window, ScannersType=1 disables the list, and autoadd=5 matches neither option, so neither is
// ticked.
TEST_F(frmSystemTest, ASerialScannerShowsItsPortAndAUsbScannerDisablesTheList) {
    app.BarCode = true;
    setStored(SoftSetField::Testport, QStringLiteral("Com3"));
    setStored(SoftSetField::BarCom, QStringLiteral("Com4"));
    writeConfig("ScannersType=0\r\nautoadd=1\r\n");
    {
        // This window is destroyed at the end of the block, before the ini is rewritten and a
        // second window opens.
        auto window = open();
        EXPECT_TRUE(window->chkBarCode()->isChecked());
        EXPECT_TRUE(window->optType(0)->isChecked());
        EXPECT_TRUE(window->optType(1)->isEnabled());
        EXPECT_EQ(items(window->cboBarCom()), QStringList({"Com1", "Com4"}));
        EXPECT_TRUE(window->cboBarCom()->isEnabled());
        EXPECT_EQ(window->cboBarCom()->currentText(), QStringLiteral("Com4"));
        EXPECT_TRUE(window->optAutoAdd1()->isChecked());
    }
    writeConfig("ScannersType=1\r\nautoadd=5\r\n");
    auto window = open();
    EXPECT_TRUE(window->optType(1)->isChecked());
    EXPECT_TRUE(window->optType(0)->isEnabled());
    EXPECT_FALSE(window->cboBarCom()->isEnabled());
    EXPECT_FALSE(window->optAutoAdd1()->isChecked());
    EXPECT_FALSE(window->optAutoAdd2()->isChecked());
}

// The interface is chosen while the box is still clear; ticking the box then enables both
// interface options. Interface 0 enables the scanner list and 1 disables it. Clearing the box
// disables all three, and picking interface 0 while it is clear does not enable the list.
TEST_F(frmSystemTest, TheScannerTickAndTheInterfaceEnableTheirControls) {
    auto window = open();
    window->optType(1)->setChecked(true);
    window->chkBarCode()->setChecked(true);
    EXPECT_TRUE(window->optType(0)->isEnabled());
    EXPECT_TRUE(window->optType(1)->isEnabled());
    window->optType(0)->setChecked(true);
    EXPECT_TRUE(window->cboBarCom()->isEnabled());
    window->optType(1)->setChecked(true);
    EXPECT_FALSE(window->cboBarCom()->isEnabled());
    window->chkBarCode()->setChecked(false);
    EXPECT_FALSE(window->optType(0)->isEnabled());
    EXPECT_FALSE(window->optType(1)->isEnabled());
    EXPECT_FALSE(window->cboBarCom()->isEnabled());
    window->optType(0)->setChecked(true);
    EXPECT_FALSE(window->cboBarCom()->isEnabled()) << "a choice while the box is clear";
}

// Index 2 of Com1, Com3, Com4 is Com4, so the scanner list becomes Com1, Com3 and loses its stored
// Com3 selection. Confirming is then refused with an information prompt: the window stays open,
// and neither the ini bytes nor the stored product number change.
TEST_F(frmSystemTest, AnotherTesterPortEmptiesTheScannerChoiceAndConfirmingIsRefused) {
    app.BarCode = true;
    setStored(SoftSetField::BarCom, QStringLiteral("Com3"));
    auto window = open();
    enterValidFields(*window);
    ASSERT_EQ(window->cboBarCom()->currentText(), QStringLiteral("Com3"));
    const QByteArray config = configBytes();
    const QString productNo = appDir.storedSoftSet(SoftSetField::ProductNo);

    window->cboTestport()->setCurrentIndex(2);
    EXPECT_EQ(items(window->cboBarCom()), QStringList({"Com1", "Com3"}));
    EXPECT_EQ(window->cboBarCom()->currentIndex(), -1);

    QSignalSpy closing(window.get(), &frmSystem::closing);
    window->cmdSave()->click();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("扫描器端口号没选中，请重新设定！"));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Information);
    EXPECT_EQ(closing.size(), 0);
    EXPECT_EQ(configBytes(), config);
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::ProductNo), productNo);
}

// The first click fails on the empty field 6 and the second on the space in field 9, which is also
// left selected. The check number keeps its shipped value and no line is reopened, because the
// window never closes.
TEST_F(frmSystemTest, AnEmptyOrSpacedFieldIsRefusedWithItsCaptionAndSelected) {
    auto window = open();
    enterValidFields(*window);
    window->Txtsystem(6)->clear();
    window->cmdSave()->click();
    window->Txtsystem(6)->setText(QStringLiteral("张三"));
    window->Txtsystem(9)->setText(QStringLiteral("BJ 1"));
    window->cmdSave()->click();
    EXPECT_EQ(prompter.texts(),
              QStringList({"操 作 员不能为空，请设定！", "报验单号不能有空格，请重新设定！"}));
    EXPECT_EQ(window->Txtsystem(9)->selectedText(), QStringLiteral("BJ 1"));
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::CheckNo), QStringLiteral("BJ0001"));
    EXPECT_TRUE(ports.reopened.isEmpty());
}

// A new station's first confirmation must go through on the sample values it was shipped with.
TEST_F(frmSystemTest, TheShippedSettingsConfirmUnchanged) {
    // The window is shown so that the test can see it hide after confirming.
    const QString productType = appDir.storedSoftSet(SoftSetField::ProductType);
    auto window = open();
    QSignalSpy stores(window.get(), &frmSystem::informationStored);
    window->show();

    window->cmdSave()->click();
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(stores.size(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::ProductType), productType);
}

// Tester index 1 is Com3 and baud index 0 is 2400; the scanner list then reads Com1, Com4, so
// index 1 is Com4. Opt(2) gives start way 2, which is stored, set in app and emitted once. The ini
// receives autoadd 1 and ScannersType 0, the lines are reopened with interface 0, and numbering
// starts from field 5, so its first advance returns P0001.
TEST_F(frmSystemTest, ConfirmingStoresEverythingAnnouncesItAndCloses) {
    auto window = open();
    enterValidFields(*window);
    window->Txtsystem(3)->setText(QStringLiteral("电饭煲"));
    window->cboTestport()->setCurrentIndex(1);
    window->cboBaudrate()->setCurrentIndex(0);
    window->chkBarCode()->setChecked(true);
    window->optType(0)->setChecked(true);
    window->cboBarCom()->setCurrentIndex(1);
    window->Opt(2)->setChecked(true);
    window->optAutoAdd1()->setChecked(true);
    QSignalSpy startWay(window.get(), &frmSystem::startWayChanged);
    QSignalSpy stores(window.get(), &frmSystem::informationStored);
    QSignalSpy closing(window.get(), &frmSystem::closing);
    window->show();

    window->cmdSave()->click();
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::ProductName), QStringLiteral("电饭煲"));
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::Testport), QStringLiteral("Com3"));
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::TestBaudrate), QStringLiteral("2400"));
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::BarCom), QStringLiteral("Com4"));
    EXPECT_TRUE(QVariant(appDir.storedSoftSet(SoftSetField::BarCode)).toBool());
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::STARTway), QStringLiteral("2"));
    EXPECT_EQ(appDir.configValue("autoadd"), QStringLiteral("1"));
    EXPECT_EQ(appDir.configValue("ScannersType"), QStringLiteral("0"));
    EXPECT_TRUE(app.BarCode);
    EXPECT_EQ(app.STARTway, 2);
    ASSERT_EQ(startWay.size(), 1);
    EXPECT_EQ(startWay[0][0].toInt(), 2);
    EXPECT_EQ(stores.size(), 1);
    EXPECT_EQ(closing.size(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ports.reopened, QList<int>({0}));
    EXPECT_TRUE(numbering.AutoNumbering());
    EXPECT_EQ(numbering.advance(), QStringLiteral("P0001"));
}

// Every change made in the window is dropped: the ini bytes, the product number and the start way
// stay as they were, and numbering stays off, as the ini's autoadd=0 gives.
TEST_F(frmSystemTest, CancellingStoresNothingAndStillReopensTheLines) {
    writeConfig("ScannersType=1\r\nautoadd=0\r\n");
    const QByteArray config = configBytes();
    auto window = open();
    enterValidFields(*window);
    window->optAutoAdd1()->setChecked(true);
    window->optType(0)->setChecked(true);
    window->Opt(1)->setChecked(true);
    QSignalSpy closing(window.get(), &frmSystem::closing);
    QSignalSpy stores(window.get(), &frmSystem::informationStored);

    window->cmdCancle()->click();
    EXPECT_EQ(closing.size(), 1);
    EXPECT_EQ(stores.size(), 0);
    EXPECT_EQ(configBytes(), config);
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::ProductNo), QStringLiteral("P0001"));
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::STARTway), QStringLiteral("3"));
    EXPECT_EQ(ports.reopened, QList<int>({1})) << "the interface read at opening";
    EXPECT_FALSE(numbering.AutoNumbering());
}

// The first close is accepted and reopens the lines once. The second close emits nothing more and
// does not reopen again. The scripted failure message is shown exactly as returned, under the
// usual title.
TEST_F(frmSystemTest, TheCloseBoxReopensOnceAndALineThatFailsIsReported) {
    ports.failures = {QStringLiteral("串口 Com1 已被占用")};
    auto window = open();
    window->show();
    QSignalSpy closing(window.get(), &frmSystem::closing);
    EXPECT_TRUE(window->close());
    window->close();
    EXPECT_EQ(closing.size(), 1);
    EXPECT_EQ(ports.reopened.size(), 1);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("串口 Com1 已被占用"));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(frmSystemTest, WithNoFreePortTheTesterPortIsStoredEmpty) {
    // This pseudo-terminal is hung up, and the ini below maps every number to a missing device, so
    // no port can open.
    com1.hangUp();
    appDir.writeConfig("[ports]\r\nCom1=/dev/none1\r\nCom2=/dev/none2\r\nCom3=/dev/none3\r\n"
                       "Com4=/dev/none4\r\nCom5=/dev/none5\r\nCom6=/dev/none6\r\n"
                       "Com7=/dev/none7\r\nCom8=/dev/none8\r\nCom9=/dev/none9\r\n");
    auto window = open();
    EXPECT_EQ(window->cboTestport()->count(), 0);
    EXPECT_EQ(window->cboBarCom()->count(), 0);
    // With no entry in the tester list, confirming stores an empty tester port.
    enterValidFields(*window);
    window->cmdSave()->click();
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::Testport), QString());
}

// Nothing of a confirmation that could not be stored takes effect: the main window hears of
// nothing, numbering keeps its state, and the operator may try again or cancel.
TEST_F(frmSystemTest, AConfirmationThatCannotBeStoredKeepsTheWindowOpenAndChangesNothing) {
    writeConfig("autoadd=0\r\nScannersType=0\r\n");
    const QByteArray config = configBytes();
    // Matches the stored start way of 3, so the test can tell an untouched value from the refused
    // Opt(2) choice.
    app.STARTway = 3;
    // The database is opened directly through SQLite to add a trigger that aborts any UPDATE on
    // SoftSet. Storing therefore fails inside the database after the window's own checks have
    // passed. The connection is closed before the window opens.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(appDir.file(QStringLiteral("sysset.mdb")).toUtf8().constData(), &raw),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER refuse_change BEFORE UPDATE ON SoftSet "
                           "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    auto window = open();
    window->show();
    enterValidFields(*window);
    window->Opt(2)->setChecked(true);
    window->optAutoAdd1()->setChecked(true);
    QSignalSpy startWay(window.get(), &frmSystem::startWayChanged);
    QSignalSpy stores(window.get(), &frmSystem::informationStored);
    QSignalSpy closing(window.get(), &frmSystem::closing);

    // The failure shows one prompt with a fixed prefix. No signal is emitted, the window stays
    // visible and no line is reopened. Numbering, app.STARTway, the ini bytes and the stored start
    // way are all unchanged.
    window->cmdSave()->click();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    EXPECT_TRUE(prompter.shown[0].text.startsWith(QStringLiteral("测试信息设定没有保存：")));
    EXPECT_EQ(startWay.size(), 0);
    EXPECT_EQ(stores.size(), 0);
    EXPECT_EQ(closing.size(), 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(ports.reopened.isEmpty());
    EXPECT_FALSE(numbering.AutoNumbering());
    EXPECT_EQ(app.STARTway, 3);
    EXPECT_EQ(configBytes(), config);
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::STARTway), QStringLiteral("3"));
}

// answer is what the scripted prompt returns; the other two fields give the expected numbering
// state and which autoadd option is then ticked.
struct NumberingAnswerCase {
    PromptAnswer answer;
    bool numberingOn;
    bool autoAdd1Shown;
};

class NumberingAnswer : public frmSystemTest,
                        public testing::WithParamInterface<NumberingAnswerCase> {};

// "ABC" has no digits, so confirming asks whether to keep automatic numbering. Yes keeps numbering
// on with the first option ticked; No turns it off and ticks the second. In both cases the ini
// keeps autoadd 1 and the product number is stored as typed.
TEST_P(NumberingAnswer, ANumberWithoutDigitsAsksAndTheIniKeepsNumberingOn) {
    auto window = open();
    enterValidFields(*window);
    window->Txtsystem(5)->setText(QStringLiteral("ABC"));
    window->optAutoAdd1()->setChecked(true);
    // Set before the click, so the prompter returns this answer to the window's question.
    prompter.answers = {GetParam().answer};
    window->cmdSave()->click();
    EXPECT_EQ(prompter.shown.first().text,
              QStringLiteral("系统无法提取有效数字位，是否继续使用自动编号功能？"));
    EXPECT_EQ(numbering.AutoNumbering(), GetParam().numberingOn);
    EXPECT_EQ(window->optAutoAdd1()->isChecked(), GetParam().autoAdd1Shown);
    EXPECT_EQ(window->optAutoAdd2()->isChecked(), !GetParam().autoAdd1Shown);
    EXPECT_EQ(appDir.configValue("autoadd"), QStringLiteral("1"));
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::ProductNo), QStringLiteral("ABC"));
}

INSTANTIATE_TEST_SUITE_P(Answers, NumberingAnswer,
                         testing::Values(NumberingAnswerCase{PromptAnswer::Yes, true, true},
                                         NumberingAnswerCase{PromptAnswer::No, false, false}));

// Field 7 holds "AB12". The selection from position 2, two characters long ("12"), is replaced by
// key 5, giving "AB5". Key 10 then adds "." and key 0 adds "0", giving "AB5.0". With the cursor at
// 0, key 9 inserts at the front, and key 11 clears the field. The keys take no focus, so clicking
// them keeps field 7 current, and field 1 is left untouched.
TEST_F(frmSystemTest, TheKeypadWritesIntoTheFieldLastEntered) {
    auto window = open();
    QLineEdit* field = window->Txtsystem(7);
    field->setText(QStringLiteral("AB12"));
    focusField(*window, 7);
    EXPECT_EQ(window->CurrentField(), 7);

    field->setSelection(2, 2);
    window->cmdkey(5)->click();
    EXPECT_EQ(field->text(), QStringLiteral("AB5"));
    window->cmdkey(10)->click();
    window->cmdkey(0)->click();
    EXPECT_EQ(field->text(), QStringLiteral("AB5.0"));
    field->setCursorPosition(0);
    window->cmdkey(9)->click();
    EXPECT_EQ(field->text(), QStringLiteral("9AB5.0"));
    window->cmdkey(11)->click();
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(window->cmdkey(11)->text(), QStringLiteral("清除"));
    EXPECT_EQ(window->cmdkey(10)->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(window->Txtsystem(1)->text(), appDir.storedSoftSet(SoftSetField::Corporation));
}
