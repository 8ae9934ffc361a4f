/*
 * Tests port discovery against real pseudo-terminals. freePorts tries each numbered port through a
 * QtSerialPort and lists only those that open. It leaves the probe closed and a port held by
 * another object untouched. scannerPorts removes the tester's selected entry from the list.
 */
#include "testinfo/PortProbe.h"

#include "platform/QtSerialPort.h"
#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Com2 and Com5 are free pseudo-terminals, Com7 is one that another port object holds; every
// other number names a device that does not exist.
class PortProbeTest : public testing::Test {
protected:
    // Numbers 2, 5 and 7 map to pseudo-terminal paths. Any other number maps to a path that does
    // not exist, so opening it fails.
    QString devicePath(int number) const {
        const auto found = devices.find(number);
        return found != devices.end() ? found->second
                                      : QStringLiteral("/dev/no-such-port-%1").arg(number);
    }

    PseudoTerminal free2;
    PseudoTerminal free5;
    PseudoTerminal busy7;
    std::map<int, QString> devices{
        {2, free2.devicePath()}, {5, free5.devicePath()}, {7, busy7.devicePath()}};
    QtSerialPort probe{[this](int number) { return devicePath(number); }};
    QtSerialPort holder{[this](int number) { return devicePath(number); }};
};

} // namespace

TEST_F(PortProbeTest, ListsOnlyThePortsThatOpenAndLeavesThemClosed) {
    // The holder opens Com7 first, so the probe meets a busy port and must skip it.
    holder.CommPort(7);
    holder.PortOpen(true);

    EXPECT_EQ(PortProbe::freePorts(probe), QStringList({"Com2", "Com5"}));
    EXPECT_FALSE(probe.PortOpen());
    EXPECT_TRUE(holder.PortOpen()) << "a busy port is left to its holder";

    // A fresh port opening Com5 without a throw shows the probe closed it after testing.
    QtSerialPort again{[this](int number) { return devicePath(number); }};
    again.CommPort(5);
    EXPECT_NO_THROW(again.PortOpen(true)) << "the probe released what it opened";
}

// The second argument is an index into the list: 1 removes "Com3", 0 removes "Com1", and -1
// removes nothing.
TEST(PortProbe, ScannerPortsAreTheTesterPortsButTheSelectedOne) {
    const QStringList ports{"Com1", "Com3", "Com4"};
    EXPECT_EQ(PortProbe::scannerPorts(ports, 1), QStringList({"Com1", "Com4"}));
    EXPECT_EQ(PortProbe::scannerPorts(ports, 0), QStringList({"Com3", "Com4"}));
    EXPECT_EQ(PortProbe::scannerPorts(ports, -1), ports);
    EXPECT_EQ(PortProbe::scannerPorts({}, -1), QStringList());
}
