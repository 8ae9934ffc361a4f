#pragma once

#include <QtGlobal>

class FoundRecords;
class QIODevice;

// The records of one lookup streamed to CSV: a header row of the column names as the source
// spells them, then exactly the records found, with all their columns, in stored order. One
// record at a time passes through memory.
class RecordCsvExport {
public:
    // Gives the number of records written. Raises AppError when a record cannot be read or the
    // writing fails.
    static qint64 write(FoundRecords& found, QIODevice& out);
};
