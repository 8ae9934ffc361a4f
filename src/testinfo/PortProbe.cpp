/*
 * Tries to open each port number from kFirstPort to kLastPort to list the ones usable now, and
 * offers the scanner that list without the tester's chosen port.
 */
#include "testinfo/PortProbe.h"

#include "common/AppError.h"
#include "platform/SerialPort.h"

QStringList PortProbe::freePorts(SerialPort& port) {
    QStringList free;
    for (int number = kFirstPort; number <= kLastPort; ++number) {
        try {
            port.CommPort(number);
            port.PortOpen(true);
            free.append(QStringLiteral("Com%1").arg(number));
            port.PortOpen(false);
        } catch (const AppError&) {
            // A port that is absent or busy is simply not offered.
        }
    }
    return free;
}

QStringList PortProbe::scannerPorts(const QStringList& testerPorts, int selectedTesterPort) {
    QStringList ports = testerPorts;
    if (selectedTesterPort >= 0 && selectedTesterPort < ports.size()) {
        // An index outside the list, such as -1 when the tester list is empty, removes nothing.
        ports.removeAt(selectedTesterPort);
    }
    return ports;
}
