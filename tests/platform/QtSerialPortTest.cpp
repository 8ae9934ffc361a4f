/*
 * Runs QtSerialPort against a pseudo-terminal reached as port 3 through an injected resolver,
 * while other port numbers resolve to absent paths in a scratch folder. Received bytes arrive
 * through the Qt event loop, so tests pump events until InBufferCount reaches the expected count
 * or Patience runs out. The tests cover byte transparency, InputLen chunking, ASCII-only commands,
 * and the error numbers and port names raised on failure. They also cover exclusive access even
 * through a symlink, the line settings seen at the terminal, and a hang-up by the peer.
 */
#include "platform/QtSerialPort.h"
#include "common/AppError.h"
#include "support/EventPump.h"
#include "support/PseudoTerminal.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <termios.h>

using namespace std::chrono_literals;

namespace {

// Error descriptions for this number are expected to name Com3.
constexpr int DevicePort = 3;
constexpr auto Patience = 5s;

// The 256 values 0x00 to 0xFF in order, including the NUL, XON, XOFF, CR and LF bytes that a
// terminal line could otherwise alter.
QByteArray everyByteValue() {
    QByteArray bytes;
    for (int value = 0; value <= 0xFF; ++value) {
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

// Returns the AppError the action throws; other exception types propagate. If nothing is thrown,
// the test gets a failure and an AppError of 0 with an empty text, so the caller's checks can
// still run.
template <typename Action> AppError errorRaisedBy(Action action) {
    try {
        action();
    } catch (const AppError& error) {
        return error;
    }
    ADD_FAILURE() << "no AppError raised";
    return AppError(0, QString());
}

// Com3 is a pseudo-terminal; every other port number names a device that does not exist.
class QtSerialPortTest : public ::testing::Test {
protected:
    // For example, number 5 maps to ttyS4 in the empty scratch folder, so opening it fails.
    QString devicePathOf(int number) const {
        return number == DevicePort ? device.devicePath()
                                    : scratch.filePath(QStringLiteral("ttyS%1").arg(number - 1));
    }

    // Captures this, so the resolver is only usable while the fixture lives.
    QtSerialPort::DevicePathResolver resolver() const {
        return [this](int number) { return devicePathOf(number); };
    }

    // The set-up order that the program uses for the tester line.
    static void openTesterLine(QtSerialPort& port, const QString& settings = "9600,n,8,1") {
        port.InputMode(SerialInputMode::Binary);
        // InputLen 0 makes Input take everything buffered, which the tests below rely on.
        port.InputLen(0);
        port.RThreshold(0);
        port.CommPort(DevicePort);
        port.Settings(settings);
        port.PortOpen(true);
    }

    // True once the count is reached; false after Patience without it.
    bool waitForBuffered(int count) {
        return pumpEventsUntil([&] { return port.InBufferCount() >= count; }, Patience);
    }

    QTemporaryDir scratch;
    PseudoTerminal device;
    // Declared after scratch and device, which are built first and destroyed last, so the port
    // closes before the terminal goes away.
    QtSerialPort port{resolver()};
};

TEST_F(QtSerialPortTest, SendsEveryByteValueUnchanged) {
    openTesterLine(port);
    port.Output(everyByteValue());
    EXPECT_EQ(device.receive(256, Patience), everyByteValue());
}

TEST_F(QtSerialPortTest, ReceivesEveryByteValueUnchanged) {
    openTesterLine(port);
    device.send(everyByteValue());
    ASSERT_TRUE(waitForBuffered(256));
    // Exactly 256 bytes; then one Input with InputLen 0 takes them all and empties the buffer.
    EXPECT_EQ(port.InBufferCount(), 256);
    EXPECT_EQ(port.Input(), everyByteValue());
    EXPECT_EQ(port.InBufferCount(), 0);
}

TEST_F(QtSerialPortTest, InputTakesEverythingInOrderAcrossSeveralWrites) {
    openTesterLine(port);
    // Waiting after each piece makes the three pieces separate arrivals; the later YxE round
    // checks that the first Input left nothing behind.
    const QByteArray pieces[] = {QByteArray("Y\x00\x02", 3), QByteArray("\x13\x11\x0D", 3),
                                 QByteArray("\xFF\x0A\x00\x00", 4)};
    QByteArray expected;
    for (const QByteArray& piece : pieces) {
        device.send(piece);
        expected += piece;
        ASSERT_TRUE(waitForBuffered(expected.size()));
    }
    EXPECT_EQ(port.Input(), expected);

    device.send("YxE");
    ASSERT_TRUE(waitForBuffered(3));
    EXPECT_EQ(port.Input(), QByteArray("YxE"));
}

TEST_F(QtSerialPortTest, InputLenLimitsOneInput) {
    openTesterLine(port);
    // With InputLen 2, four buffered bytes come out as two Inputs of two bytes each, in arrival
    // order.
    port.InputLen(2);
    device.send("#G\r\n");
    ASSERT_TRUE(waitForBuffered(4));
    EXPECT_EQ(port.Input(), QByteArray("#G"));
    EXPECT_EQ(port.Input(), QByteArray("\r\n"));
}

TEST_F(QtSerialPortTest, CommandsGoOutAsTheirAsciiBytesAlone) {
    openTesterLine(port);
    const QByteArray frame("\x01\x00\xFF\x13", 4);
    port.Output(QStringLiteral("#G"));
    port.Output(QStringLiteral("#S"));
    port.Output(frame);
    // 2 + 2 + 4 = 8 bytes: the commands add no line ending or other framing.
    EXPECT_EQ(device.receive(8, Patience), QByteArray("#G#S") + frame);
}

TEST_F(QtSerialPortTest, CommandWithNonAsciiTextIsRefused) {
    openTesterLine(port);
    // The refused command must send nothing, so the next command's two bytes are the first the
    // device receives.
    const AppError error = errorRaisedBy([&] { port.Output(QStringLiteral("#启")); });
    EXPECT_EQ(error.number(), ErrorNumber::EncodingFailed);
    port.Output(QStringLiteral("#U"));
    EXPECT_EQ(device.receive(2, Patience), QByteArray("#U"));
}

TEST_F(QtSerialPortTest, LargeOutputReturnsAtOnceAndArrivesWhole) {
    openTesterLine(port);
    QByteArray big;
    // 4096 × 256 = 1,048,576 bytes.
    for (int i = 0; i < 4096; ++i) {
        big += everyByteValue();
    }
    port.Output(big);
    EXPECT_EQ(device.receive(big.size(), Patience), big);
}

TEST_F(QtSerialPortTest, OutputJustBeforeClosingStillReachesThePeer) {
    openTesterLine(port);
    port.Output(QStringLiteral("#U"));
    // Closing at once must not drop bytes still being written.
    port.PortOpen(false);
    EXPECT_EQ(device.receive(2, Patience), QByteArray("#U"));
}

TEST_F(QtSerialPortTest, ClosedPortCountsNothingAndRefusesOutput) {
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_TRUE(port.Input().isEmpty());

    openTesterLine(port);
    device.send("Y\x01");
    ASSERT_TRUE(waitForBuffered(2));
    port.PortOpen(false);
    // Closing twice is accepted without an error.
    port.PortOpen(false);

    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_TRUE(port.Input().isEmpty());
    const AppError error = errorRaisedBy([&] { port.Output(QStringLiteral("#G")); });
    EXPECT_EQ(error.number(), ErrorNumber::PortNotOpen);
    EXPECT_TRUE(error.description().contains(QStringLiteral("Com3")));
}

TEST_F(QtSerialPortTest, OpeningAnAbsentDeviceFailsNamingThePort) {
    port.CommPort(5);
    const AppError error = errorRaisedBy([&] { port.PortOpen(true); });
    EXPECT_EQ(error.number(), ErrorNumber::PortOpenFailed);
    EXPECT_TRUE(error.description().contains(QStringLiteral("Com5")));
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(port.InBufferCount(), 0);
}

TEST_F(QtSerialPortTest, DeviceHeldByAnotherPortIsBusy) {
    openTesterLine(port);
    // A second port that resolves Com3 to the same device.
    QtSerialPort other(resolver());
    const AppError error = errorRaisedBy([&] { openTesterLine(other); });
    EXPECT_EQ(error.number(), ErrorNumber::PortInUse);
    EXPECT_TRUE(error.description().contains(QStringLiteral("Com3")));
    EXPECT_FALSE(other.PortOpen());
    EXPECT_TRUE(port.PortOpen());

    port.PortOpen(false);
    openTesterLine(other);
    EXPECT_TRUE(other.PortOpen());
}

TEST_F(QtSerialPortTest, DeviceHeldUnderAnotherNameIsBusyToo) {
    const QString alias = scratch.filePath(QStringLiteral("ttyAlias"));
    // A symlink to the same device; the busy check must see through the name.
    ASSERT_TRUE(QFile::link(device.devicePath(), alias));
    openTesterLine(port);
    QtSerialPort other([&](int) { return alias; });
    const AppError error = errorRaisedBy([&] { openTesterLine(other); });
    EXPECT_EQ(error.number(), ErrorNumber::PortInUse);
    EXPECT_FALSE(other.PortOpen());
}

TEST_F(QtSerialPortTest, OpeningAnOpenPortFails) {
    openTesterLine(port);
    EXPECT_EQ(errorRaisedBy([&] { port.PortOpen(true); }).number(), ErrorNumber::PortInUse);
    EXPECT_TRUE(port.PortOpen());
}

// A pseudo-terminal always reports 8 data bits without parity, so speed, stop bits and flow
// control are what can be seen at the device.
struct LineCase {
    const char* settings;
    speed_t speed;
    bool twoStopBits;
};

class QtSerialPortLineSettings : public QtSerialPortTest,
                                 public ::testing::WithParamInterface<LineCase> {};

TEST_P(QtSerialPortLineSettings, ReachTheDeviceWithoutFlowControl) {
    const LineCase& line = GetParam();
    openTesterLine(port, QString::fromUtf8(line.settings));
    termios applied{};
    // Reads the line settings through the slave side of the pseudo-terminal.
    ASSERT_EQ(::tcgetattr(device.slaveDescriptor(), &applied), 0);
    EXPECT_EQ(::cfgetospeed(&applied), line.speed);
    EXPECT_EQ(::cfgetispeed(&applied), line.speed);
    // CSTOPB set means two stop bits.
    EXPECT_EQ((applied.c_cflag & CSTOPB) != 0, line.twoStopBits);
    EXPECT_EQ(applied.c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(applied.c_cflag & CRTSCTS, 0u);
}

// The parity and data bits of 2400,e,7,2 cannot be seen at the device.
INSTANTIATE_TEST_SUITE_P(Settings, QtSerialPortLineSettings,
                         ::testing::Values(LineCase{"9600,n,8,1", B9600, false},
                                           LineCase{"2400,e,7,2", B2400, true},
                                           LineCase{"4800,o,8,1", B4800, false}));

TEST_F(QtSerialPortTest, PortNumberOutsideOneToNineIsRefused) {
    // 9 is the highest accepted number; the three refused numbers below must leave it in place.
    port.CommPort(9);
    for (int number : {0, 10, -1}) {
        EXPECT_EQ(errorRaisedBy([&] { port.CommPort(number); }).number(),
                  ErrorNumber::InvalidSetting)
            << number;
    }
    EXPECT_EQ(port.CommPort(), 9);
}

TEST_F(QtSerialPortTest, RefusedSettingsKeepTheLastGoodOnes) {
    port.Settings(QStringLiteral("2400,n,8,1"));
    EXPECT_EQ(errorRaisedBy([&] { port.Settings(QStringLiteral("fast")); }).number(),
              ErrorNumber::InvalidSetting);
    EXPECT_EQ(port.Settings(), QStringLiteral("2400,n,8,1"));
}

TEST_F(QtSerialPortTest, PeerHangingUpLeavesThePortClosed) {
    openTesterLine(port);
    device.send("Y\x01");
    ASSERT_TRUE(waitForBuffered(2));
    device.hangUp();

    // The hang-up is noticed through the event loop, so the test waits for the port to close.
    ASSERT_TRUE(pumpEventsUntil([&] { return !port.PortOpen(); }, Patience));
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_TRUE(port.Input().isEmpty());
    EXPECT_EQ(errorRaisedBy([&] { port.Output(QStringLiteral("#G")); }).number(),
              ErrorNumber::PortNotOpen);
    // The port lets go of the line on a later turn of the event loop; once a turn queued after
    // that one has run, the release is done, and the port must still read as closed.
    bool laterTurnRan = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { laterTurnRan = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(pumpEventsUntil([&] { return laterTurnRan; }, Patience));
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(port.InBufferCount(), 0);
}

} // namespace
