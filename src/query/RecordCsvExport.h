#pragma once

#include <QtGlobal>
#include <functional>

class FoundRecords;
class QIODevice;

// The records of one lookup streamed to CSV: a header row of the column names as the source
// spells them, then exactly the records found, with all their columns, in stored order. One
// record at a time passes through memory.
class RecordCsvExport {
public:
    // Gives the number of records written. Before each record `goOn` is told how many are
    // written; when it answers false the export stops there, short of the records found. Raises
    // AppError when a record cannot be read or the writing fails.
    static qint64 write(FoundRecords& found, QIODevice& out,
                        const std::function<bool(qint64 written)>& goOn = {});
};
