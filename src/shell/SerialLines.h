#pragma once

#include "platform/QtSerialPort.h"
#include "settings/SoftSet.h"
#include "shell/ScannerFailureReport.h"
#include "testinfo/TestInfoPorts.h"

#include <QObject>
#include <optional>

struct AppState;

// The run's two serial lines, comTest to the tester and comSNo to a serial scanner: each is set up
// from the stored settings at every open, opened at start-up, followed at every activation as the
// scanner settings ask, and closed and reopened around the test-information window. A scanner
// line that will not open is told once. Opens raise AppError; telling the operator is the
// caller's.
class SerialLines : public QObject, public TestInfoPorts {
    Q_OBJECT
public:
    // The stored settings are read at each open; until the start-up has read them no line opens.
    SerialLines(AppState& app, const std::optional<SoftSet>& softSet, QObject* parent = nullptr);

    SerialPort& comTest() { return comTest_; }
    SerialPort& comSNo() { return comSNo_; }

    // Start-up: the tester line, then the scanner line when a serial scanner is configured
    // (ScannersType read from config.ini).
    void openTesterLine();
    void openScannerAtStartUp();
    // Activation: ScannersType read again; the scanner line closes when no serial scanner is
    // wanted and opens when one is. Gives the failure for the operator, once for its settings.
    std::optional<QString> followScannerSettings();

    void closePorts() override;
    SerialPort& probePort() override;
    QStringList reopenPorts(int scannersType) override;

signals:
    // The tester line is open: its poll can run from now on.
    void testerLineReady();

private:
    void openTesterPort();
    void setUpScannerPort();
    void readScannersType();
    bool serialScannerWanted() const;
    void openScannerLine(int scannersType);

    AppState& app_;
    const std::optional<SoftSet>& softSet_;
    QtSerialPort comTest_;
    QtSerialPort comSNo_;
    ScannerFailureReport scannerFailure_;
};
