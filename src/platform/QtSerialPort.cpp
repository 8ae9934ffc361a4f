/*
 * Drives one serial line through QSerialPort: a port number from 1 to 9 is turned into a device
 * path by the resolver, the stored line settings are applied, and the device is opened read-write
 * and then locked. Setters only record values; settings and port number take effect at the next
 * open. Errors reported by the port and a device path that disappears both set lineLost_, after
 * which PortOpen reads false and reads and writes stop, while the Qt port itself is closed later
 * or at once. A queued close checks lineLost_ again, so a reopen done in between is not undone.
 */
#include "platform/QtSerialPort.h"

#include "common/AppError.h"

#include <QFileInfo>
#include <climits>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#endif

namespace {

// CommPort accepts only this range; for example 10 raises InvalidSetting and keeps the old number.
constexpr int FirstPortNumber = 1;
constexpr int LastPortNumber = 9;

// The trailing return covers a value outside the enumerators, which the switch does not match.
QSerialPort::Parity qtParity(SerialLineSettings::Parity parity) {
    switch (parity) {
    case SerialLineSettings::Parity::None:
        return QSerialPort::NoParity;
    case SerialLineSettings::Parity::Even:
        return QSerialPort::EvenParity;
    case SerialLineSettings::Parity::Odd:
        return QSerialPort::OddParity;
    case SerialLineSettings::Parity::Mark:
        return QSerialPort::MarkParity;
    case SerialLineSettings::Parity::Space:
        return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits qtStopBits(SerialLineSettings::StopBits stopBits) {
    switch (stopBits) {
    case SerialLineSettings::StopBits::One:
        return QSerialPort::OneStop;
    case SerialLineSettings::StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case SerialLineSettings::StopBits::Two:
        return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

// Only these errors end the line; others, such as a timeout, leave it open.
bool meansLineLost(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
           error == QSerialPort::WriteError;
}

} // namespace

QtSerialPort::QtSerialPort(DevicePathResolver devicePathOf)
    : devicePathOf_(std::move(devicePathOf)) {
    // port_ is the context object, so the connection ends when port_, a member destroyed with this
    // object, goes away.
    QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                     [this](QSerialPort::SerialPortError error) { onPortError(error); });
}

QtSerialPort::~QtSerialPort() {
    close();
}

void QtSerialPort::CommPort(int number) {
    if (number < FirstPortNumber || number > LastPortNumber) {
        throw AppError(ErrorNumber::InvalidSetting,
                       QStringLiteral("无效的串口号：%1（可用 1 到 9）").arg(number));
    }
    commPort_ = number;
}

int QtSerialPort::CommPort() const {
    return commPort_;
}

void QtSerialPort::Settings(const QString& text) {
    // Parsed before the text is stored, so a text that makes parse throw leaves both fields as
    // they were.
    lineSettings_ = SerialLineSettings::parse(text);
    settingsText_ = text;
}

QString QtSerialPort::Settings() const {
    return settingsText_;
}

void QtSerialPort::InputMode(SerialInputMode mode) {
    inputMode_ = mode;
}

SerialInputMode QtSerialPort::InputMode() const {
    return inputMode_;
}

// Zero means Input returns everything buffered.
void QtSerialPort::InputLen(int length) {
    if (length < 0) {
        throw AppError(ErrorNumber::InvalidSetting,
                       QStringLiteral("无效的串口读取长度：%1").arg(length));
    }
    inputLen_ = length;
}

int QtSerialPort::InputLen() const {
    return inputLen_;
}

void QtSerialPort::RThreshold(int threshold) {
    if (threshold < 0) {
        throw AppError(ErrorNumber::InvalidSetting,
                       QStringLiteral("无效的串口接收阈值：%1").arg(threshold));
    }
    rThreshold_ = threshold;
}

int QtSerialPort::RThreshold() const {
    return rThreshold_;
}

void QtSerialPort::PortOpen(bool open) {
    if (open) {
        this->open();
    } else {
        close();
    }
}

bool QtSerialPort::PortOpen() const {
    // A lost line reads as closed even while its queued close is still pending.
    return port_.isOpen() && !lineLost_;
}

int QtSerialPort::InBufferCount() const {
    if (!PortOpen()) {
        return 0;
    }
    // Clamped so that a buffer over INT_MAX bytes does not overflow the int.
    return static_cast<int>(std::min<qint64>(port_.bytesAvailable(), INT_MAX));
}

QByteArray QtSerialPort::Input() {
    if (!PortOpen()) {
        return {};
    }
    // With 10 bytes buffered and InputLen 4, this returns 4 bytes and leaves 6 for later.
    return inputLen_ == 0 ? port_.readAll() : port_.read(inputLen_);
}

void QtSerialPort::Output(const QByteArray& bytes) {
    if (!PortOpen()) {
        throw AppError(ErrorNumber::PortNotOpen,
                       QStringLiteral("串口 %1 未打开，无法发送").arg(portName()));
    }
    // write returns -1 on failure or may take fewer bytes; either counts as a failed send.
    if (port_.write(bytes) != bytes.size()) {
        throw AppError(ErrorNumber::PortNotOpen,
                       QStringLiteral("串口 %1 发送失败：%2").arg(portName(), port_.errorString()));
    }
}

QString QtSerialPort::portName() const {
    return QStringLiteral("Com%1").arg(commPort_);
}

void QtSerialPort::open() {
    if (PortOpen()) {
        throw AppError(ErrorNumber::PortInUse, QStringLiteral("串口 %1 已经打开").arg(portName()));
    }
    // Releases a port that Qt still holds open after a line loss, since PortOpen already reads
    // false for it.
    close();
    const QString device = devicePathOf_(commPort_);
    port_.setPortName(device);
    // Settings go on before opening so the device starts with them.
    applyLineSettings();
    if (!port_.open(QIODevice::ReadWrite)) {
        raiseOpenFailure(device);
    }
    // A failed lock closes the device again, so the port never stays open unlocked.
    if (!lockExclusively()) {
        port_.close();
        throw AppError(ErrorNumber::PortInUse,
                       QStringLiteral("串口 %1 已被占用（%2）").arg(portName(), device));
    }
    lineLost_ = false;
    // Clearing lineLost_ here also makes a close still queued from the old loss do nothing.
    openedDevice_ = device;
}

// Pending output is handed to the device before the port goes, so a command written just
// before closing still reaches the peer.
void QtSerialPort::close() {
    if (!port_.isOpen()) {
        return;
    }
    // No flush on a lost line, where the device can no longer take the bytes.
    if (!lineLost_) {
        port_.flush();
    }
    port_.close();
}

// Software flow control stays off: the tester's frames carry the bytes 0x11 and 0x13 as data.
void QtSerialPort::applyLineSettings() {
    port_.setBaudRate(lineSettings_.baudRate);
    port_.setParity(qtParity(lineSettings_.parity));
    port_.setDataBits(static_cast<QSerialPort::DataBits>(lineSettings_.dataBits));
    port_.setStopBits(qtStopBits(lineSettings_.stopBits));
    port_.setFlowControl(QSerialPort::NoFlowControl);
}

// Always throws. An existing device refused for permission counts as in use; a not-found error or
// a missing path counts as absent; anything else reports Qt's error text.
void QtSerialPort::raiseOpenFailure(const QString& device) {
    const QSerialPort::SerialPortError error = port_.error();
    if (error == QSerialPort::PermissionError && QFileInfo::exists(device)) {
        throw AppError(ErrorNumber::PortInUse,
                       QStringLiteral("串口 %1 已被占用或无权访问（%2）").arg(portName(), device));
    }
    if (error == QSerialPort::DeviceNotFoundError || !QFileInfo::exists(device)) {
        throw AppError(ErrorNumber::PortOpenFailed,
                       QStringLiteral("串口 %1 不存在（%2）").arg(portName(), device));
    }
    throw AppError(
        ErrorNumber::PortOpenFailed,
        QStringLiteral("串口 %1 无法打开（%2）：%3").arg(portName(), device, port_.errorString()));
}

// Qt's lock file only keeps out programs that open the device under the same name, and the
// exclusive-use flag of the terminal does not hold against the administrator; a lock on the
// open device itself covers both.
bool QtSerialPort::lockExclusively() {
#ifdef Q_OS_UNIX
    // LOCK_NB makes a lock held elsewhere fail at once instead of blocking the open.
    return ::flock(port_.handle(), LOCK_EX | LOCK_NB) == 0;
#else
    return true;
#endif
}

// Closing from inside the port's own notification is unsafe, so the port only reads as closed
// here and is released on the next turn of the event loop.
void QtSerialPort::onPortError(QSerialPort::SerialPortError error) {
    // Acts once per loss: a second error, an unrelated error or an already closed port change
    // nothing.
    if (!meansLineLost(error) || !port_.isOpen() || lineLost_) {
        return;
    }
    lineLost_ = true;
    QMetaObject::invokeMethod(
        &port_, [this] { closeLostLine(); }, Qt::QueuedConnection);
}

bool QtSerialPort::LineLost() const {
    return lineLost_;
}

void QtSerialPort::closeLostLine() {
    // Skipped when open has since cleared lineLost_ for a fresh device.
    if (lineLost_) {
        port_.close();
    }
}

void QtSerialPort::onArrival(std::function<void()> handler) {
    // Every call adds one more connection; earlier handlers stay connected.
    QObject::connect(&port_, &QSerialPort::readyRead, &port_, std::move(handler));
}

// Closing at once lets the system give the returning device its old name: a device node still
// held open keeps that name taken.
void QtSerialPort::noticeVanishedDevice() {
    // Nothing to do while the port is closed or its device path still exists.
    if (!PortOpen() || QFileInfo::exists(openedDevice_)) {
        return;
    }
    lineLost_ = true;
    port_.close();
}

bool QtSerialPort::DeviceAvailable() const {
    const QString device = devicePathOf_(commPort_);
    // An empty path from the resolver counts as unavailable.
    return !device.isEmpty() && QFileInfo::exists(device);
}
