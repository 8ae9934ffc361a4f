#pragma once

#include <QString>
#include <QStringList>

// What every program of the system does with its command line before anything else starts.
class CommandLine {
public:
    // The arguments after the program's name, in the local encoding.
    static QStringList arguments(int argc, char** argv);
    // Ends the reading of the options: throws std::invalid_argument carrying `message`.
    [[noreturn]] static void refuse(const QString& message);
};
