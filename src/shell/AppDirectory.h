#pragma once

#include <QString>

// Where the program's data files live: "--appdir DIR" when given, else the user's own data folder
// (the XDG data home), which the shipped files seed on the first start. Never the folder the
// program was built or installed in. Always ends in a separator.
class AppDirectory {
public:
    // `given` is the folder of --appdir, empty when none was given.
    static QString resolve(const QString& given);
    // Copies into `folder` each shipped file it lacks, writable by the user; a file already there
    // is the user's own and stays as it is.
    static void seed(const QString& folder, const QString& shippedFolder);
    static QString withSeparator(const QString& directory);
};
