#pragma once

#include <QStringList>

class SerialPort;

// What the test-information window needs of the program's two serial lines, which the main
// window owns: both closed while it is open, the tester line to probe with, both reopened from
// the stored settings when it closes.
class TestInfoPorts {
public:
    virtual ~TestInfoPorts() = default;

    virtual void closePorts() = 0;
    virtual SerialPort& probePort() = 0;
    // Reopens the tester line, and the scanner line when a serial scanner (scanner type 0) is in
    // use; a line that is open already stays as it is. Each open is tried; the descriptions of
    // those that failed come back for the operator.
    virtual QStringList reopenPorts(int scannersType) = 0;
};
