#include "shell/SerialLines.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "settings/CIniFile.h"
#include "settings/PortMap.h"

namespace {

// Resolved at each open through the config.ini of the data folder as it is then.
QtSerialPort::DevicePathResolver devicePathsOf(const AppState& app) {
    return [&app](int portNumber) { return PortMap(app.configIniPath()).devicePath(portNumber); };
}

} // namespace

SerialLines::SerialLines(AppState& app, const std::optional<SoftSet>& softSet, QObject* parent)
    : QObject(parent), app_(app), softSet_(softSet), comTest_(devicePathsOf(app)),
      comSNo_(devicePathsOf(app)), tester_(comTest_, [this] { openTesterPort(); }),
      scanner_(comSNo_, [this] { openScannerPort(); }) {
    // Off the 20 ms poll: a look at the device paths costs a file-system call or two.
    watch_.setInterval(kWatchIntervalMs);
    connect(&watch_, &QTimer::timeout, this, &SerialLines::watchLines);
    watch_.start();
}

void SerialLines::openTesterLine() {
    openTesterPort();
    setTesterState(LineState::Open);
    emit testerLineReady();
}

void SerialLines::onArrival(const std::function<void()>& handler) {
    comTest_.onArrival(handler);
    comSNo_.onArrival(handler);
}

// A tester line that is back is announced like one opened at start-up, so the poll looks at it.
void SerialLines::watchLines() {
    if (tester_.look()) {
        emit testerLineChanged(tester_.state());
        if (tester_.state() == LineState::Open) {
            emit testerLineReady();
        }
    }
    if (scanner_.look()) {
        emit scannerLineChanged(scanner_.state());
    }
}

void SerialLines::setTesterState(LineState state) {
    if (tester_.set(state)) {
        emit testerLineChanged(state);
    }
}

void SerialLines::setScannerState(LineState state) {
    if (scanner_.set(state)) {
        emit scannerLineChanged(state);
    }
}

void SerialLines::openTesterPort() {
    comTest_.InputMode(SerialInputMode::Binary);
    comTest_.InputLen(0);
    comTest_.RThreshold(0);
    comTest_.CommPort(PortMap::portNumber(softSet_->text(QLatin1String(SoftSetField::Testport))));
    comTest_.Settings(softSet_->text(QLatin1String(SoftSetField::TestBaudrate)) +
                      QStringLiteral(",n,8,1"));
    comTest_.PortOpen(true);
}

void SerialLines::openScannerPort() {
    comSNo_.InputMode(SerialInputMode::Text);
    comSNo_.InputLen(0);
    comSNo_.RThreshold(0);
    comSNo_.CommPort(PortMap::portNumber(softSet_->text(QLatin1String(SoftSetField::BarCom))));
    comSNo_.Settings(QStringLiteral("9600,n,8,1"));
    comSNo_.PortOpen(true);
}

void SerialLines::readScannersType() {
    CIniFile ini;
    ini.SpecifyIni(app_.configIniPath());
    app_.ScannersType = ini.ReadInt(QStringLiteral("system"), QStringLiteral("ScannersType"));
}

void SerialLines::openScannerAtStartUp() {
    readScannersType();
    if (serialScannerWanted()) {
        openScannerLine(app_.ScannersType);
    }
}

bool SerialLines::serialScannerWanted() const {
    return softSet_ && app_.BarCode && app_.ScannersType == 0;
}

// The line is set up from the stored port at every open. One that will not open is told once
// for its settings; a repeat of the same failure passes silently.
void SerialLines::openScannerLine(int scannersType) {
    int port = 0;
    try {
        port = PortMap::portNumber(softSet_->text(QLatin1String(SoftSetField::BarCom)));
        openScannerPort();
        setScannerState(LineState::Open);
        scannerFailure_.clear();
    } catch (const AppError&) {
        if (scannerFailure_.shouldTell({app_.BarCode, scannersType, port})) {
            throw;
        }
    }
}

// A lost scanner line is left to the watch, which has told the loss already.
std::optional<QString> SerialLines::followScannerSettings() {
    readScannersType();
    try {
        if (!serialScannerWanted()) {
            comSNo_.PortOpen(false);
            setScannerState(LineState::Closed);
            scannerFailure_.clear();
        } else if (!comSNo_.PortOpen() && scanner_.state() != LineState::Lost) {
            openScannerLine(app_.ScannersType);
        }
    } catch (const AppError& error) {
        return error.description();
    }
    return std::nullopt;
}

void SerialLines::closePorts() {
    comTest_.PortOpen(false);
    comSNo_.PortOpen(false);
    setTesterState(LineState::Closed);
    setScannerState(LineState::Closed);
}

SerialPort& SerialLines::probePort() {
    return comTest_;
}

void SerialLines::reopenTesterLine() {
    comTest_.PortOpen(false);
    try {
        openTesterPort();
        setTesterState(LineState::Open);
        emit testerLineReady();
    } catch (const AppError&) {
        setTesterState(LineState::Lost);
    }
}

// A line that will not open again is watched as a lost one, so that it opens by itself once its
// device is back; its failure is told by the window that reopened it.
QStringList SerialLines::reopenPorts(int scannersType) {
    QStringList failures;
    try {
        if (!comTest_.PortOpen()) {
            openTesterPort();
            setTesterState(LineState::Open);
        }
        emit testerLineReady();
    } catch (const AppError& error) {
        setTesterState(LineState::Lost);
        failures.append(error.description());
    }
    try {
        if (scannersType == 0 && softSet_->yesNo(QLatin1String(SoftSetField::BarCode)) &&
            !comSNo_.PortOpen()) {
            openScannerLine(scannersType);
        }
    } catch (const AppError& error) {
        setScannerState(LineState::Lost);
        failures.append(error.description());
    }
    return failures;
}
