#pragma once

#include "records/TestRecord.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class RecordSet;

// Where a test record's values stand in a row of table `record`: the key, the date, the product
// and the item groups by position, the other columns by name, matched without regard to case.
// The pending queue's table is the same without the barcode column, its item groups one column
// earlier. The one place that knows the columns: every row is read and written through it.
class RecordColumns {
public:
    enum class Table { Record, Pending };
    static constexpr int kRecordColumns = 66;
    static constexpr int kPendingColumns = 65;
    static constexpr int kItemColumns = 8;

    // Raises NoSuchField for a table too short to hold the item groups.
    explicit RecordColumns(const QStringList& names, Table table = Table::Record);
    // The columns of the table a record set is open on.
    RecordColumns(const RecordSet& table, Table kind);

    // A name the table lacks reads as empty.
    TestRecord read(const std::function<QVariant(int)>& field) const;
    // The current row of a record set that stands on a row of this table.
    TestRecord read(const RecordSet& row) const;

    // Fills the new row of `row` (after AddNew) with the record's columns and its verdict.
    static void write(RecordSet& row, const TestRecord& record, Table table);

    static int itemBase(Table table);
    // Raises NoSuchField for a table of fewer columns than the record's.
    static void checkCount(qsizetype columns, Table table);

private:
    struct Named {
        QString TestRecord::*member;
        int position;
    };

    static QString text(const QVariant& value);
    static QStringList namesOf(const RecordSet& table);

    Table table_;
    std::vector<Named> named_;
};
