#pragma once

#include "platform/SqliteStatement.h"
#include "platform/TableColumns.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <map>

class Database;

// A whole table opened by name, walked row by row in the table's order. Rows are read only when
// the record set moves onto them, so opening a table of a million rows reads one row.
//
// The position is the current row's rowid (or a place before the first or after the last row),
// and every move is one indexed lookup from there. RecordCount is taken once at open from the
// file's trigger-kept row counts and then follows this record set's own AddNew and Delete, the
// way a static cursor counts.
class RecordSet {
public:
    // Raises NoSuchTable; positions on the first row, or at BOF and EOF for an empty table.
    RecordSet(Database& database, const QString& table);

    qint64 RecordCount() const { return count_; }
    int fieldCount() const { return columns_.count(); }
    QString fieldName(int position) const;

    // A move with assigned but unstored fields stores them first. MoveFirst and MoveLast on an
    // empty table, moving on from EOF and moving back from BOF raise NoCurrentRecord.
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    // Past the last row gives EOF, before the first gives BOF.
    void Move(qint64 offset);
    bool isBOF() const { return bof_; }
    bool isEOF() const { return eof_; }
    // The current row's rowid, which names the row for as long as it lives, so that work
    // started on some rows can reach exactly those rows later.
    qint64 rowid() const { return rowid_; }

    // Names match without regard to case; positions are zero-based in the table's column order.
    // Unknown names and positions raise NoSuchField; reading without a current row raises
    // NoCurrentRecord.
    QVariant Fields(const QString& name) const;
    QVariant Fields(int position) const;
    void setField(const QString& name, const QVariant& value);
    void setField(int position, const QVariant& value);

    // Starts a new row; fields not assigned take the table's defaults.
    void AddNew();
    // Stores the new or changed row; it is on disk when this returns and the new row is current.
    void Update();
    // Deletes the current row; the position stays where it was until the next move.
    void Delete();

private:
    enum class Editing { None, Changing, Adding };

    void moveToEnd(bool last);
    bool readNeighbour(qint64 from, qint64 steps, bool forward);
    void readRowid(qint64 rowid);
    void leaveRows(bool forward);
    bool hasAnyRow();
    void requireCurrentRow() const;
    void requireConnection() const;
    qint64 insertPending();
    void updatePending();
    SqliteStatement& writeStatement(const QString& sql);

    Database& database_;
    quint64 generation_;
    TableColumns columns_;
    qint64 count_ = 0;
    bool bof_ = true;
    bool eof_ = true;
    qint64 rowid_ = 0;
    bool deleted_ = false;
    QVector<QVariant> row_;
    Editing editing_ = Editing::None;
    std::map<int, QVariant> pending_;
    SqliteStatement forward_;
    SqliteStatement backward_;
    SqliteStatement byRowid_;
    SqliteStatement anyRow_;
    std::map<QString, SqliteStatement> writes_;
};
