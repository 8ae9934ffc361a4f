#pragma once

#include <QByteArray>
#include <QString>

// How the caller wants the received bytes: the tester line is binary, the scanner line text.
// Both hand over the same bytes; a text caller decodes them itself.
enum class SerialInputMode { Text, Binary };

// One serial line as the program's logic drives it: set up, opened, polled and written from the
// window thread only. Failures are raised as AppError with the number and description that the
// caller shows to the operator.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Port number 1 to 9 ("Com" followed by the number); the next open uses it.
    virtual void CommPort(int number) = 0;
    virtual int CommPort() const = 0;

    // Line parameters such as "9600,n,8,1"; they apply from the next open.
    virtual void Settings(const QString& text) = 0;
    virtual QString Settings() const = 0;

    virtual void InputMode(SerialInputMode mode) = 0;
    virtual SerialInputMode InputMode() const = 0;

    // 0: one Input takes every buffered byte; n > 0: at most n bytes.
    virtual void InputLen(int length) = 0;
    virtual int InputLen() const = 0;

    // Kept for the set-up order of the callers; received bytes are only ever polled.
    virtual void RThreshold(int threshold) = 0;
    virtual int RThreshold() const = 0;

    virtual void PortOpen(bool open) = 0;
    virtual bool PortOpen() const = 0;

    // The line failed under an open port (device unplugged, peer gone): the port reads as closed
    // from then on, until it is opened again.
    virtual bool LineLost() const = 0;
    // Received bytes not yet taken; 0 while the port is closed.
    virtual int InBufferCount() const = 0;

    // Takes the buffered bytes in the order they arrived; empty while the port is closed.
    virtual QByteArray Input() = 0;

    // Queues the bytes for sending and returns at once.
    virtual void Output(const QByteArray& bytes) = 0;

    // Queues a command such as "#G" as its ASCII bytes; any other character is refused.
    void Output(const QString& command);
};
