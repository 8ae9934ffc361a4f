#pragma once

#include "platform/SqliteStatement.h"
#include "platform/TableColumns.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <vector>

class Database;

// The read-only result of "SELECT * FROM table WHERE condition" for the query window, walked
// like a record set. The condition is SQL text written by the program with ? placeholders; the
// operator's values only ever arrive bound to them.
//
// Running the query keeps just the rowids found (8 bytes a record), in the table's order; a
// record's columns are read when the result moves onto it.
class QueryResult {
public:
    // An empty condition selects every row. Raises NoSuchTable, or DatabaseQuery for a
    // condition that is not a valid read-only expression or values that do not fit it.
    QueryResult(Database& database, const QString& table, const QString& condition,
                const QVariantList& values);

    qint64 RecordCount() const { return qint64(rowids_.size()); }
    int fieldCount() const { return columns_.count(); }
    QString fieldName(int position) const;

    // The same moves as a record set: MoveFirst and MoveLast on an empty result, moving on from
    // EOF and moving back from BOF raise NoCurrentRecord.
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    void Move(qint64 offset);
    bool isBOF() const { return bof_; }
    bool isEOF() const { return eof_; }
    // The current row's rowid; 0 at BOF and EOF.
    qint64 rowid() const;

    // Raises NoSuchField, or NoCurrentRecord at BOF, at EOF, or when the record was deleted
    // after the query ran.
    QVariant Fields(const QString& name) const;
    QVariant Fields(int position) const;

private:
    void moveTo(qint64 index);
    void requireConnection() const;

    Database& database_;
    quint64 generation_;
    TableColumns columns_;
    std::vector<qint64> rowids_;
    qint64 index_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    QVector<QVariant> row_;
    SqliteStatement byRowid_;
};
