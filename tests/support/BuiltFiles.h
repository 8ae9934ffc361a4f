#pragma once

#include <QString>

// What the build made: the programs, in the test programs' own folder, and the files shipped
// with them, in the folder the programs find them in. A test target that reads any of these
// depends on the target that builds it.
class BuiltFiles {
public:
    static QString programFolder();
    static QString program(const QString& name);
    static QString shipped(const QString& name);
};
