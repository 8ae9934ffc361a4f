#pragma once

#include "richtext/RichDocument.h"

#include <QString>

// What the help window shows: the help file read into a document, or a short notice in its
// place when the file is missing, unreadable or no rich text, so that help never stops the
// program. A file cut short shows what could be read, followed by a notice.
class HelpDocument {
public:
    // A help file larger than this is no help file.
    static constexpr qint64 kLargestFile = 32 * 1024 * 1024;

    static RichDocument load(const QString& path);
    // The guide to show: a help.rtf of the operator's own in the data folder, else the guide
    // shipped with the installed program, so that an upgrade brings its guide. A copy of a
    // shipped guide (one the data folder was seeded with) is no guide of the operator's.
    static QString guidePath(const QString& appDir, const QString& shippedFolder);
};
