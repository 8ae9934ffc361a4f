#pragma once

#include <QString>

// Where the build put its programs and the shipped files: one folder, the tests' own.
class BuiltFiles {
public:
    static QString folder();
    static QString path(const QString& name);
};
