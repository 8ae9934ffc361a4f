#pragma once

#include "platform/QtSerialPort.h"
#include "settings/SoftSet.h"
#include "shell/LineState.h"
#include "shell/ScannerFailureReport.h"
#include "shell/WatchedLine.h"
#include "testinfo/TestInfoPorts.h"

#include <QObject>
#include <QTimer>
#include <optional>

struct AppState;

// The run's two serial lines, comTest to the tester and comSNo to a serial scanner: each is set up
// from the stored settings at every open, opened at start-up, followed at every activation as the
// scanner settings ask, and closed and reopened around the test-information window. A scanner
// line that will not open is told once. Opens raise AppError; telling the operator is the
// caller's. Both lines are watched once a second: a line whose device goes is announced lost and
// opened again by itself, with the same settings, once the device is back.
class SerialLines : public QObject, public TestInfoPorts {
    Q_OBJECT
public:
    static constexpr int kWatchIntervalMs = 1000;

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

    // Called whenever bytes have come in on either line.
    void onArrival(const std::function<void()>& handler);

    LineState testerState() const { return tester_.state(); }
    LineState scannerState() const { return scanner_.state(); }

    // The tester did not answer: its line is closed and opened again, as a device that was
    // replaced behind the same name (a tester restarted, an adapter plugged back) needs. A line
    // that will not open is left to the watch, as a lost one.
    void reopenTesterLine();

    void closePorts() override;
    SerialPort& probePort() override;
    QStringList reopenPorts(int scannersType) override;

signals:
    // The tester line is open: its poll can run from now on.
    void testerLineReady();
    void testerLineChanged(LineState state);
    void scannerLineChanged(LineState state);

private:
    void watchLines();
    void setTesterState(LineState state);
    void setScannerState(LineState state);
    void openTesterPort();
    void openScannerPort();
    void readScannersType();
    bool serialScannerWanted() const;
    void openScannerLine(int scannersType);

    AppState& app_;
    const std::optional<SoftSet>& softSet_;
    QtSerialPort comTest_;
    QtSerialPort comSNo_;
    WatchedLine tester_;
    WatchedLine scanner_;
    QTimer watch_;
    ScannerFailureReport scannerFailure_;
};
