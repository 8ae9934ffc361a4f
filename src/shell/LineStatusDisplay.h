#pragma once

#include "shell/LineState.h"

#include <QObject>
#include <QString>

class CentralLink;
class SerialLines;
class TestRun;
class frmMain;

// What the station shows and tells of its two serial lines: each line's state on the main window
// and in the central heartbeat, every change of the tester line told to the test run, and one
// message for each loss while the operator has not closed the last one.
class LineStatusDisplay : public QObject {
    Q_OBJECT
public:
    LineStatusDisplay(SerialLines& lines, TestRun& run, frmMain& window, CentralLink& central,
                      QObject* parent = nullptr);

    // Shows both lines as they are now.
    void show();

signals:
    // A line was lost; told after the watch that noticed it. Returns once the operator has read it.
    void lost(const QString& text);

private:
    void testerLineChanged(LineState state);
    void scannerLineChanged(LineState state);
    void tellLoss(bool& shown, const QString& text);

    SerialLines& lines_;
    TestRun& run_;
    frmMain& window_;
    CentralLink& central_;
    // A loss message of that line is waiting or open.
    bool testerLossShown_ = false;
    bool scannerLossShown_ = false;
};
