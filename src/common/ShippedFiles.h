#pragma once

#include <QString>

// Where the files shipped with the programs lie (the databases, templates and the guide): a
// folder of their own beside the programs' folder, laid out alike in the build and in an
// installation. Only the build writes there; the programs read, or copy from it.
class ShippedFiles {
public:
    static QString folderFor(const QString& programFolder);
    static QString pathFor(const QString& programFolder, const QString& name);
};
