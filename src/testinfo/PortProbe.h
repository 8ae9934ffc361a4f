#pragma once

#include <QStringList>

class SerialPort;

// Finds the serial ports that can be used now and offers the scanner the ones the tester leaves.
class PortProbe {
public:
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 9;

    // "Com1" to "Com9", those that `port` could open; each is closed again at once. The port
    // must be closed when this is called; it is left closed, set to the last number tried.
    static QStringList freePorts(SerialPort& port);

    // Every tester port but the selected one, in list order.
    static QStringList scannerPorts(const QStringList& testerPorts, int selectedTesterPort);
};
