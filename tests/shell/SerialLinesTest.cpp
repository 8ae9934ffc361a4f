#include "shell/SerialLines.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "platform/Database.h"
#include "settings/Defaults.h"
#include "support/EventPump.h"
#include "support/PseudoTerminal.h"
#include "support/ShippedAppDir.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kAbsentDevice = QStringLiteral("/dev/no-such-device");

// The stored settings of a fresh data folder (tester on Com1, scanner on Com2), with the three
// ports on pseudo-terminals unless a test names another device; no main window.
class SerialLinesTest : public testing::Test {
protected:
    SerialLinesTest() { app.AppDir = appDir.path(); }

    void SetUp() override { writeConfig(0); }

    void writeConfig(int scannersType, const QString& com1 = QString(),
                     const QString& com2 = QString()) {
        appDir.writeConfig(QStringLiteral("[system]\r\nScannersType=%1\r\n[ports]\r\nCom1=%2\r\n"
                                          "Com2=%3\r\nCom3=%4\r\n")
                               .arg(scannersType)
                               .arg(com1.isEmpty() ? tester.devicePath() : com1,
                                    com2.isEmpty() ? scanner.devicePath() : com2,
                                    spare.devicePath())
                               .toLocal8Bit());
    }

    // The start-up's reading of the SoftSet row, as far as the lines use it.
    void readSettings(bool barCode) {
        appDir.storeSoftSet(SoftSetField::BarCode, barCode);
        settingsDb.open(appDir.file(QStringLiteral("sysset.mdb")), Defaults::databasePassword());
        softSet.emplace(settingsDb);
        app.BarCode = barCode;
    }

    static bool reaches(SerialPort& line, PseudoTerminal& device) {
        line.Output(QStringLiteral("#G"));
        return device.receive(2, 2s) == QByteArray("#G");
    }

    ShippedAppDir appDir;
    PseudoTerminal tester;
    PseudoTerminal scanner;
    PseudoTerminal spare;
    AppState app;
    Database settingsDb;
    std::optional<SoftSet> softSet;
    SerialLines lines{app, softSet};
};

} // namespace

TEST_F(SerialLinesTest, TheTesterLineOpensAsStoredAndIsAnnounced) {
    readSettings(false);
    QSignalSpy ready(&lines, &SerialLines::testerLineReady);
    lines.openTesterLine();
    EXPECT_EQ(ready.size(), 1);
    EXPECT_EQ(lines.comTest().InputMode(), SerialInputMode::Binary);
    EXPECT_EQ(lines.comTest().Settings(), QStringLiteral("9600,n,8,1"));
    EXPECT_TRUE(reaches(lines.comTest(), tester));
    EXPECT_EQ(&lines.probePort(), &lines.comTest());
}

TEST_F(SerialLinesTest, ATesterLineThatWillNotOpenRaisesItsDescriptionAndIsNotAnnounced) {
    writeConfig(0, kAbsentDevice);
    readSettings(false);
    QSignalSpy ready(&lines, &SerialLines::testerLineReady);
    try {
        lines.openTesterLine();
        FAIL() << "opened an absent device";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("Com1")))
            << error.description().toStdString();
    }
    EXPECT_EQ(ready.size(), 0);
    EXPECT_FALSE(lines.comTest().PortOpen());
}

namespace {

struct ScannerCase {
    const char* name;
    bool barCode;
    int scannersType;
    bool open;
};

void PrintTo(const ScannerCase& c, std::ostream* os) {
    *os << c.name;
}

class ScannerAtStartUp : public SerialLinesTest, public testing::WithParamInterface<ScannerCase> {};

} // namespace

TEST_P(ScannerAtStartUp, OpensOnlyForASerialScanner) {
    writeConfig(GetParam().scannersType);
    readSettings(GetParam().barCode);
    lines.openScannerAtStartUp();
    EXPECT_EQ(app.ScannersType, GetParam().scannersType);
    EXPECT_EQ(lines.comSNo().PortOpen(), GetParam().open);
    if (GetParam().open) {
        EXPECT_EQ(lines.comSNo().InputMode(), SerialInputMode::Text);
        EXPECT_EQ(lines.comSNo().Settings(), QStringLiteral("9600,n,8,1"));
        EXPECT_TRUE(reaches(lines.comSNo(), scanner));
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ScannerAtStartUp,
                         testing::Values(ScannerCase{"SerialScanner", true, 0, true},
                                         ScannerCase{"UsbScanner", true, 1, false},
                                         ScannerCase{"NoScanner", false, 0, false}),
                         [](const testing::TestParamInfo<ScannerCase>& info) {
                             return info.param.name;
                         });

TEST_F(SerialLinesTest, EachActivationFollowsTheScannerTypeInConfigIni) {
    readSettings(true);
    lines.openScannerAtStartUp();
    ASSERT_TRUE(lines.comSNo().PortOpen());

    writeConfig(1);
    EXPECT_EQ(lines.followScannerSettings(), std::nullopt);
    EXPECT_FALSE(lines.comSNo().PortOpen());
    EXPECT_EQ(app.ScannersType, 1);

    writeConfig(0);
    EXPECT_EQ(lines.followScannerSettings(), std::nullopt);
    EXPECT_TRUE(lines.comSNo().PortOpen());
    EXPECT_TRUE(reaches(lines.comSNo(), scanner));
}

TEST_F(SerialLinesTest, AScannerLineThatWillNotOpenIsToldOnceForItsSettings) {
    writeConfig(0, QString(), kAbsentDevice);
    readSettings(true);
    EXPECT_THROW(lines.openScannerAtStartUp(), AppError);
    EXPECT_EQ(lines.followScannerSettings(), std::nullopt) << "told at start-up already";
    EXPECT_EQ(lines.followScannerSettings(), std::nullopt);

    writeConfig(1, QString(), kAbsentDevice);
    EXPECT_EQ(lines.followScannerSettings(), std::nullopt);
    writeConfig(0, QString(), kAbsentDevice);
    const std::optional<QString> again = lines.followScannerSettings();
    ASSERT_TRUE(again) << "wanted again after the USB scanner";
    EXPECT_TRUE(again->contains(QStringLiteral("Com2"))) << again->toStdString();
    EXPECT_EQ(lines.followScannerSettings(), std::nullopt);
}

TEST_F(SerialLinesTest, ReopeningAfterTheTestInformationWindowUsesWhatIsStoredNow) {
    readSettings(true);
    lines.openTesterLine();
    lines.openScannerAtStartUp();
    lines.closePorts();
    EXPECT_FALSE(lines.comTest().PortOpen());
    EXPECT_FALSE(lines.comSNo().PortOpen());

    softSet->assign(QLatin1String(SoftSetField::Testport), QStringLiteral("Com3"));
    softSet->store();
    QSignalSpy ready(&lines, &SerialLines::testerLineReady);
    EXPECT_TRUE(lines.reopenPorts(0).isEmpty());
    EXPECT_EQ(ready.size(), 1);
    EXPECT_TRUE(reaches(lines.comTest(), spare));
    EXPECT_TRUE(reaches(lines.comSNo(), scanner));

    lines.closePorts();
    EXPECT_TRUE(lines.reopenPorts(1).isEmpty());
    EXPECT_FALSE(lines.comSNo().PortOpen()) << "a USB scanner needs no line";
}

// The tester line that will not open is told and the scanner line opens all the same; once the
// device is there, the next reopening opens the tester line and announces it, which starts the
// poll that was never started.
TEST_F(SerialLinesTest, ALineThatFailsToReopenIsReportedAndTheOtherStillOpens) {
    writeConfig(0, kAbsentDevice);
    readSettings(true);
    QSignalSpy ready(&lines, &SerialLines::testerLineReady);
    const QStringList failures = lines.reopenPorts(0);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("Com1"))) << failures[0].toStdString();
    EXPECT_EQ(ready.size(), 0);
    EXPECT_TRUE(lines.comSNo().PortOpen());

    writeConfig(0);
    EXPECT_TRUE(lines.reopenPorts(0).isEmpty());
    EXPECT_EQ(ready.size(), 1);
    EXPECT_TRUE(reaches(lines.comTest(), tester));
}

namespace {

// Which line goes, and how: the peer hangs up, or only the device's path vanishes, as when an
// adapter is unplugged before the driver reports an error.
struct ComeBackCase {
    const char* name;
    bool scannerLine;
    bool hangUp;
};

void PrintTo(const ComeBackCase& c, std::ostream* os) {
    *os << c.name;
}

class LineComesBack : public SerialLinesTest, public testing::WithParamInterface<ComeBackCase> {
protected:
    LineState state() const {
        return GetParam().scannerLine ? lines.scannerState() : lines.testerState();
    }
    SerialPort& line() { return GetParam().scannerLine ? lines.comSNo() : lines.comTest(); }
};

} // namespace

// The device returns under the same path as a new device: the line is announced lost, then
// opened again by itself with its settings, and a tester line is announced ready for the poll.
TEST_P(LineComesBack, ItIsAnnouncedLostAndReopenedWhenTheDeviceIsBack) {
    const QString link = appDir.file(QStringLiteral("line.tty"));
    PseudoTerminal first;
    ASSERT_TRUE(QFile::link(first.devicePath(), link));
    writeConfig(0, GetParam().scannerLine ? QString() : link,
                GetParam().scannerLine ? link : QString());
    readSettings(true);
    lines.openTesterLine();
    lines.openScannerAtStartUp();
    ASSERT_EQ(state(), LineState::Open);
    QSignalSpy changes(&lines, GetParam().scannerLine ? &SerialLines::scannerLineChanged
                                                      : &SerialLines::testerLineChanged);
    QSignalSpy ready(&lines, &SerialLines::testerLineReady);

    if (GetParam().hangUp) {
        first.hangUp();
    }
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(pumpEventsUntil([&] { return state() == LineState::Lost; }, 5s));
    EXPECT_FALSE(line().PortOpen());

    PseudoTerminal second;
    ASSERT_TRUE(QFile::link(second.devicePath(), link));
    ASSERT_TRUE(pumpEventsUntil([&] { return state() == LineState::Open; }, 5s));
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(0).at(0).value<LineState>(), LineState::Lost);
    EXPECT_EQ(changes.at(1).at(0).value<LineState>(), LineState::Open);
    EXPECT_EQ(ready.size(), GetParam().scannerLine ? 0 : 1);
    EXPECT_EQ(line().Settings(), QStringLiteral("9600,n,8,1"));
    EXPECT_TRUE(reaches(line(), second));
}

INSTANTIATE_TEST_SUITE_P(Lines, LineComesBack,
                         testing::Values(ComeBackCase{"TesterHungUp", false, true},
                                         ComeBackCase{"TesterPathVanished", false, false},
                                         ComeBackCase{"ScannerHungUp", true, true},
                                         ComeBackCase{"ScannerPathVanished", true, false}),
                         [](const testing::TestParamInfo<ComeBackCase>& info) {
                             return info.param.name;
                         });

// A tester line that the test-information window could not open again (its adapter still out) is
// watched as a lost one: it opens by itself once the device is back, and the poll is told.
TEST_F(SerialLinesTest, ALineThatCouldNotReopenOpensByItselfWhenItsDeviceIsBack) {
    const QString link = appDir.file(QStringLiteral("line.tty"));
    writeConfig(0, link);
    readSettings(false);
    lines.closePorts();
    QSignalSpy ready(&lines, &SerialLines::testerLineReady);
    ASSERT_EQ(lines.reopenPorts(0).size(), 1);
    EXPECT_EQ(lines.testerState(), LineState::Lost);

    PseudoTerminal back;
    ASSERT_TRUE(QFile::link(back.devicePath(), link));
    ASSERT_TRUE(pumpEventsUntil([&] { return lines.testerState() == LineState::Open; }, 5s));
    EXPECT_EQ(ready.size(), 1);
    EXPECT_TRUE(reaches(lines.comTest(), back));
}

// The test-information window closes the lines to look for free ports; the watch must not open
// them under it.
TEST_F(SerialLinesTest, ALineClosedOnPurposeStaysClosed) {
    readSettings(true);
    lines.openTesterLine();
    lines.closePorts();
    EXPECT_EQ(lines.testerState(), LineState::Closed);
    // A scanner line opened alone and then lost: its loss is the sign that the watch has looked
    // at both lines since.
    ASSERT_EQ(lines.followScannerSettings(), std::nullopt);
    ASSERT_EQ(lines.scannerState(), LineState::Open);
    scanner.hangUp();
    ASSERT_TRUE(pumpEventsUntil([&] { return lines.scannerState() == LineState::Lost; }, 5s));
    EXPECT_EQ(lines.testerState(), LineState::Closed);
    EXPECT_FALSE(lines.comTest().PortOpen());
}
