#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

// A raw pseudo-terminal pair standing in for a serial device: the program opens the slave's
// path, the test plays the device at the master. Raw mode keeps the line discipline from
// translating or swallowing any byte (CR, XON/XOFF, 0xFF...).
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();

    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    QString devicePath() const { return devicePath_; }

    // The descriptor of the slave end that the fixture keeps open, for inspecting its termios.
    int slaveDescriptor() const { return slave_; }

    // Writes every byte to the device side.
    void send(const QByteArray& bytes);

    // Reads from the device side until `count` bytes arrived or the timeout passed, running the
    // Qt event loop meanwhile so that the port under test can flush its output.
    QByteArray receive(qsizetype count, std::chrono::milliseconds timeout);

    // The device disappears: the master end is closed.
    void hangUp();

private:
    int master_ = -1;
    int slave_ = -1;
    QString devicePath_;
};
