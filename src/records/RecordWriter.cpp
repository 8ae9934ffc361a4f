/*
 * Both writers open a new row, fill it through RecordColumns in the layout of their own table, and
 * store it with Update.
 */
#include "records/RecordWriter.h"

#include "platform/RecordSet.h"
#include "records/RecordColumns.h"

void RecordWriter::WriteRecord(RecordSet& record, const TestRecord& test) {
    record.AddNew();
    RecordColumns::write(record, test, RecordColumns::Table::Record);
    record.Update();
}

void RecordWriter::WritePending(RecordSet& pending, const TestRecord& test) {
    pending.AddNew();
    RecordColumns::write(pending, test, RecordColumns::Table::Pending);
    pending.Update();
}
