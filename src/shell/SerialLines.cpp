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
      comSNo_(devicePathsOf(app)) {}

void SerialLines::openTesterLine() {
    openTesterPort();
    emit testerLineReady();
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

void SerialLines::setUpScannerPort() {
    comSNo_.InputMode(SerialInputMode::Text);
    comSNo_.InputLen(0);
    comSNo_.RThreshold(0);
    comSNo_.CommPort(PortMap::portNumber(softSet_->text(QLatin1String(SoftSetField::BarCom))));
    comSNo_.Settings(QStringLiteral("9600,n,8,1"));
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
        setUpScannerPort();
        comSNo_.PortOpen(true);
        scannerFailure_.clear();
    } catch (const AppError&) {
        if (scannerFailure_.shouldTell({app_.BarCode, scannersType, port})) {
            throw;
        }
    }
}

std::optional<QString> SerialLines::followScannerSettings() {
    readScannersType();
    try {
        if (!serialScannerWanted()) {
            comSNo_.PortOpen(false);
            scannerFailure_.clear();
        } else if (!comSNo_.PortOpen()) {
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
}

SerialPort& SerialLines::probePort() {
    return comTest_;
}

QStringList SerialLines::reopenPorts(int scannersType) {
    QStringList failures;
    try {
        if (!comTest_.PortOpen()) {
            openTesterPort();
        }
        emit testerLineReady();
    } catch (const AppError& error) {
        failures.append(error.description());
    }
    try {
        if (scannersType == 0 && softSet_->yesNo(QLatin1String(SoftSetField::BarCode)) &&
            !comSNo_.PortOpen()) {
            openScannerLine(scannersType);
        }
    } catch (const AppError& error) {
        failures.append(error.description());
    }
    return failures;
}
