#pragma once

#include <QString>
#include <QVariantList>

class Database;
class QIODevice;

// A lookup in table `record` streamed to CSV: a header row of the column names as the file
// spells them, then every record found with all its columns, in stored order. One record at a
// time passes through memory.
class RecordCsvExport {
public:
    // `condition` is SQL text with ? placeholders for `values`; empty for every record. Raises
    // AppError when the lookup or the writing fails.
    static void write(Database& database, const QString& condition, const QVariantList& values,
                      QIODevice& out);
};
