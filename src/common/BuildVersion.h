#pragma once

#include <QString>

// The version the programs report on --version, fixed by the build that made them.
class BuildVersion {
public:
    // The git description of the source when it was built from a git tree ("1.0-g1a2b3c4",
    // "1.1-4-g1a2b3c4-dirty"), else the project's version.
    static QString text();
    // "<program> <version>", the whole answer to --version.
    static QString line(const QString& program);
};
