#pragma once

#include "statistics/HistoryEntry.h"

#include <QString>
#include <QStringList>
#include <vector>

// Every test of one product across many record files, newest first. A product is looked up by
// its barcode, or, without one, by its product number, each through its index, so a file of any
// size costs one index lookup.
class ProductHistory {
public:
    struct Result {
        std::vector<HistoryEntry> entries;
        // Files that could not be read as record databases (another password, another table);
        // the history is complete for the others.
        QStringList unreadable;
    };

    // Looks up `barcode` when it is not empty, else `productNo`; neither finds nothing.
    static Result find(const QString& barcode, const QString& productNo, const QStringList& files,
                       const QString& password);

    // The record files of `folder` (every *.mdb in it, not below) and `openFile` when given,
    // each once however it is spelt.
    static QStringList recordFiles(const QString& folder, const QString& openFile);

private:
    static void readFile(const QString& file, const QString& column, const QString& key,
                         const QString& password, std::vector<HistoryEntry>& entries);
};
