#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

struct sqlite3;
class SqliteStatement;

// The columns of one table in their stored order, found by name without regard to case, with
// the declared type that decides how a stored value reads back (yes/no columns read as bool).
class TableColumns {
public:
    // Outside platform/, through Database::columns. Raises NoSuchTable when the file has no such
    // table; the name matches without regard to case and is kept as the file spells it.
    TableColumns(sqlite3* db, const QString& table);

    const QString& table() const { return table_; }
    // The table name ready to stand in SQL text.
    QString quotedTable() const;
    int count() const { return int(names_.size()); }
    const QString& name(int position) const { return names_[position]; }
    QString quotedName(int position) const;

    // Raises NoSuchField for a name the table does not have.
    int position(const QString& name) const;
    // Raises NoSuchField for a position outside the table.
    void checkPosition(int position) const;

    // Reads every column from statement columns first, first + 1, ...
    QVector<QVariant> readRow(const SqliteStatement& statement, int first) const;

    static QString quoted(const QString& identifier);

private:
    static QString canonicalTableName(sqlite3* db, const QString& table);

    QString table_;
    QVector<QString> names_;
    QVector<bool> isYesNo_;
};
