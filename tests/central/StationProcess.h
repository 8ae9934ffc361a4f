#pragma once

#include "central/CentralSettings.h"
#include "support/ShippedAppDir.h"
#include "support/TesterSimProcess.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

// One station as a line runs it: the real program, offscreen, on a data folder of its own seeded
// with the shipped files, saving every test into its own record file and sending it to the
// central database under its own name, with a simulated tester of its own on a pseudo-terminal.
// Its installation key lives in the station's own folder, as on a machine of its own.
class StationProcess {
public:
    StationProcess(const QString& name, const CentralSettings& server);
    ~StationProcess();
    StationProcess(const StationProcess&) = delete;
    StationProcess& operator=(const StationProcess&) = delete;

    const QString& name() const { return name_; }
    QString recordFile() const;
    QString outboxFile() const;
    QString configFile() const;
    QString settingsFile() const;
    QString keyFile() const;

    // False when the tester's link did not come up.
    bool startTester(const QStringList& simOptions);
    void stopTester();
    void startProgram();
    // Ends the program as the system ends it at shut-down (SIGTERM); false when it had crashed
    // or did not end.
    bool stopProgram();

private:
    QString link() const;

    ShippedAppDir dir_;
    QString name_;
    std::unique_ptr<TesterSimProcess> tester_;
    QProcess program_;
};
