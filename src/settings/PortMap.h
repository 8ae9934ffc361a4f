#pragma once

#include <QString>

#include <functional>

// Turns the port numbers 1 to 9 of the stored names "Com1" to "Com9" into device paths, through
// section "ports" of config.ini (key Com3, value /dev/ttyUSB0 for example) or the platform's
// usual name. The file is read at each look-up, so an edited mapping applies at the next open.
class PortMap {
public:
    explicit PortMap(QString iniPath);

    // The device path of a port number 1 to 9; the empty text for any other number, which
    // no port can be opened on.
    QString devicePath(int portNumber) const;

    // devicePath as a function that the serial-port component can keep.
    std::function<QString(int)> resolver() const;

    // /dev/ttyS{N-1} on Linux, COMN on Windows; the empty text outside 1 to 9.
    static QString defaultDevicePath(int portNumber);

    // The numeric value of the last character of a stored name ("Com3" gives 3); 0 when that
    // character is not a digit 1 to 9 or the name is empty, and 0 is no port.
    static int portNumber(const QString& storedName);

private:
    QString iniPath_;
};
