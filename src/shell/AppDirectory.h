#pragma once

#include <QString>
#include <QStringList>

// Where the program's data files live: "--appdir DIR" when given, else the executable's own
// directory when it can be written, else a per-user data directory. Always ends in a separator.
class AppDirectory {
public:
    static QString fromArguments(const QStringList& arguments);
    static QString withSeparator(const QString& directory);
};
