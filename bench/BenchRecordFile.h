#pragma once

#include <QString>
#include <sqlite3.h>

// A record file filled fast for a benchmark: made from the record table's schema, then filled in
// one transaction through one prepared insert of all 66 columns, which the caller binds row by
// row. The rows are committed when the object goes.
class BenchRecordFile {
public:
    BenchRecordFile(const QString& path, const QString& password);
    ~BenchRecordFile();
    BenchRecordFile(const BenchRecordFile&) = delete;
    BenchRecordFile& operator=(const BenchRecordFile&) = delete;

    // Columns count from 1, as SQLite binds them.
    void bindText(int column, const QString& text);
    void bindInt(int column, qint64 value);
    // Stores the row bound so far; a failure ends the benchmark.
    void store();
    // Stores row `row` of records shaped like real ones: ten product names, fifty types, a
    // barcode and a product number each, dates over three years, one in seven failed, six items.
    void storeTypical(qint64 row);
    static QString barcodeOf(qint64 row);

    // The record table's schema as the shipped record databases are made from it.
    static QString schema();

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};
