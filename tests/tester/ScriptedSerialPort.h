#pragma once

#include "common/AppError.h"
#include "platform/SerialPort.h"

#include <QByteArray>
#include <QList>

// A serial line whose received bytes a test puts in by hand and whose sent bytes it reads back;
// the tick-by-tick framing is what the tests look at, so the bytes must arrive exactly when told.
class ScriptedSerialPort final : public SerialPort {
public:
    void receive(const QByteArray& bytes) { buffer_ += bytes; }
    QByteArray sent() const { return sent_; }
    void clearSent() { sent_.clear(); }

    void CommPort(int number) override { port_ = number; }
    int CommPort() const override { return port_; }
    void Settings(const QString& text) override { settings_ = text; }
    QString Settings() const override { return settings_; }
    void InputMode(SerialInputMode mode) override { mode_ = mode; }
    SerialInputMode InputMode() const override { return mode_; }
    void InputLen(int) override {}
    int InputLen() const override { return 0; }
    void RThreshold(int) override {}
    int RThreshold() const override { return 0; }
    void PortOpen(bool open) override {
        open_ = open;
        lost_ = false;
    }
    bool PortOpen() const override { return open_; }
    void loseLine() {
        lost_ = true;
        open_ = false;
    }
    bool LineLost() const override { return lost_; }
    int InBufferCount() const override { return open_ ? static_cast<int>(buffer_.size()) : 0; }
    QByteArray Input() override {
        QByteArray taken;
        taken.swap(buffer_);
        return taken;
    }
    using SerialPort::Output;
    void Output(const QByteArray& bytes) override {
        if (!open_) {
            throw AppError(ErrorNumber::PortNotOpen, QStringLiteral("端口没有打开"));
        }
        sent_ += bytes;
    }

private:
    QByteArray buffer_;
    QByteArray sent_;
    QString settings_;
    SerialInputMode mode_ = SerialInputMode::Binary;
    int port_ = 1;
    bool open_ = true;
    bool lost_ = false;
};
