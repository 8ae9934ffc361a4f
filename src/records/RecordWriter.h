#pragma once

class RecordSet;
struct TestRecord;

// Appends a finished test as one row of table `record`: to a record database (WriteRecord) or to
// the pending queue, whose table has no barcode column (WritePending). The row is on disk when a
// writer returns.
class RecordWriter {
public:
    // Raises AppError when the row cannot be built or stored; nothing is stored then.
    static void WriteRecord(RecordSet& record, const TestRecord& test);
    static void WritePending(RecordSet& pending, const TestRecord& test);
};
