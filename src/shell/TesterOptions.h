#pragma once

#include <QString>
#include <QStringList>

// The command line of the control program, read before any window system is touched, so that
// --help, --version and a mistyped option answer on a machine without a display.
class TesterOptions {
public:
    // Reads the arguments after the program name; throws std::invalid_argument with a short
    // message on anything it cannot use.
    static TesterOptions parse(const QStringList& arguments);
    static QString usage();

    bool helpWanted = false;
    bool versionWanted = false;
    bool publicKeyWanted = false;
    // Empty: the user's own data folder.
    QString appDir;
};
