#pragma once

#include "platform/SerialLineSettings.h"
#include "platform/SerialPort.h"

#include <QSerialPort>
#include <functional>

// The serial-port component over Qt's QSerialPort. Port numbers become device paths through the
// resolver given at construction.
//
// Received bytes reach the port's buffer while the event loop runs; the callers poll from a
// timer of that loop, so each poll sees what arrived up to the previous turn of the loop, and
// Input hands over exactly what InBufferCount counted. A line that fails under an open port
// (the device unplugged, the peer gone) reads as closed from then on.
class QtSerialPort final : public SerialPort {
public:
    using DevicePathResolver = std::function<QString(int portNumber)>;

    explicit QtSerialPort(DevicePathResolver devicePathOf);
    ~QtSerialPort() override;

    QtSerialPort(const QtSerialPort&) = delete;
    QtSerialPort& operator=(const QtSerialPort&) = delete;

    void CommPort(int number) override;
    int CommPort() const override;
    void Settings(const QString& text) override;
    QString Settings() const override;
    void InputMode(SerialInputMode mode) override;
    SerialInputMode InputMode() const override;
    void InputLen(int length) override;
    int InputLen() const override;
    void RThreshold(int threshold) override;
    int RThreshold() const override;
    void PortOpen(bool open) override;
    bool PortOpen() const override;
    bool LineLost() const override;
    int InBufferCount() const override;
    QByteArray Input() override;
    using SerialPort::Output;
    void Output(const QByteArray& bytes) override;

    // Called from the event loop whenever bytes have come into the buffer, so that a poll that
    // sleeps through quiet spells can wake on the first one.
    void onArrival(std::function<void()> handler);
    // A device whose path has gone under the open port (an adapter unplugged before the driver
    // reported an error) counts as a lost line from now on.
    void noticeVanishedDevice();
    // The device that the set port number names is there now, to be opened.
    bool DeviceAvailable() const;

private:
    QString portName() const;
    void open();
    void close();
    void applyLineSettings();
    void raiseOpenFailure(const QString& device);
    bool lockExclusively();
    void onPortError(QSerialPort::SerialPortError error);
    void closeLostLine();

    DevicePathResolver devicePathOf_;
    QSerialPort port_;
    int commPort_ = 1;
    QString settingsText_ = QStringLiteral("9600,n,8,1");
    SerialLineSettings lineSettings_;
    SerialInputMode inputMode_ = SerialInputMode::Text;
    int inputLen_ = 0;
    int rThreshold_ = 0;
    bool lineLost_ = false;
    // The path the port was opened on, watched for as long as it is open.
    QString openedDevice_;
};
