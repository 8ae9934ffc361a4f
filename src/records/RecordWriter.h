#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

class RecordSet;
class TableColumns;
struct TestSnapshot;

// Appends a finished test as one row of table `record`: to a record database (WriteRecord) or to
// the pending queue, whose table has no barcode column (WritePending). Items are reached by
// position, the other columns by name. The row is on disk when a writer returns.
class RecordWriter {
public:
    static constexpr int kRecordItemBase = 18;
    static constexpr int kPendingItemBase = 17;
    static constexpr int kItemColumns = 8;

    // Raises AppError when the row cannot be built or stored; nothing is stored then.
    static void WriteRecord(RecordSet& record, const TestSnapshot& test);
    static void WritePending(RecordSet& pending, const TestSnapshot& test);

    // Company code + the test date "yyyymmdd" + the clock "hhmmss" + product number.
    static QString mainId(const TestSnapshot& test);
    // The key the manual save checks: like mainId, with the given day instead of the test date.
    static QString keyOn(const TestSnapshot& test, const QDate& day);
    // The test a row of table `record` was written from, as far as the row tells it: the date
    // note holds the stored "yyyymmdd", and an item counts as tested unless it was stored
    // without readings and verdict. `row` holds the row's columns in `columns`' order.
    static TestSnapshot testOf(const TableColumns& columns, const QVector<QVariant>& row);
    // Whether a stored item group got a result: an item the test stopped before is stored with
    // no readings (blanks at most, in files of other programs) and no pass, and every result
    // leaves a reading.
    static bool testedAsStored(bool passed, const QString& output, const QString& measured);
    // "2012-03-15" -> "20120315".
    static QString storedDate(const QString& shown);

private:
    static void write(RecordSet& table, const TestSnapshot& test, bool withBarcode);
    static QString clockDigits(const TestSnapshot& test);
};
