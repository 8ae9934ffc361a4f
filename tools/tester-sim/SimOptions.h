#pragma once

#include "FailurePlan.h"

#include <QString>
#include <QStringList>
#include <optional>

// The simulator's command line.
class SimOptions {
public:
    // Reads the arguments after the program name; throws std::invalid_argument with a message
    // for the operator on anything it cannot use.
    static SimOptions parse(const QStringList& arguments);
    static QString usage();

    bool helpWanted = false;
    bool versionWanted = false;
    QString linkPath;
    FailurePlan failures;
    double speed = 1.0;
    std::optional<double> autoStartSeconds;
    QString groupFile;
    QString syssetPath;
    std::optional<int> groupNumber;
};
