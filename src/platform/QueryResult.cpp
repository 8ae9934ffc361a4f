/*
 * Runs a filtered SELECT once, keeping only the matching rowids in ascending order, then reads a
 * row's columns by rowid each time the cursor lands on it. Index, BOF and EOF move over that fixed
 * rowid list, so rows added later are never seen and rows deleted later read as missing. Every row
 * read checks that the connection is the same one the query ran on.
 */
#include "platform/QueryResult.h"

#include "common/AppError.h"
#include "platform/Database.h"

namespace {
[[noreturn]] void noCurrentRecord() {
    throw AppError(ErrorNumber::NoCurrentRecord,
                   QStringLiteral("没有当前记录：已在结果的开头或末尾，或该记录已被删除。"));
}

Database& usable(Database& database) {
    if (!database.isOpen()) {
        throw AppError(ErrorNumber::DatabaseQuery, QStringLiteral("数据库连接没有打开。"));
    }
    return database;
}

std::vector<qint64> findRowids(sqlite3* db, const TableColumns& columns, const QString& condition,
                               const QVariantList& values) {
    // Blank conditions drop WHERE; others are parenthesized so they cannot bind to ORDER BY.
    const QString where =
        condition.trimmed().isEmpty() ? QString() : QStringLiteral("WHERE (%1)").arg(condition);
    SqliteStatement query(
        db,
        QStringLiteral("SELECT rowid FROM %1 %2 ORDER BY rowid").arg(columns.quotedTable(), where),
        ErrorNumber::DatabaseQuery);
    // The condition is pasted into the SQL text, so a statement that would write is refused before
    // any value is bound.
    if (!query.isReadOnly()) {
        throw AppError(ErrorNumber::DatabaseQuery, QStringLiteral("查询只能读取记录。"));
    }
    query.bindAll(values);
    std::vector<qint64> rowids;
    while (query.step()) {
        rowids.push_back(query.columnInt64(0));
    }
    return rowids;
}
} // namespace

// Members initialize in declaration order: usable checks the connection before columns are read,
// and the rowid list exists before byRowid_ is prepared.
QueryResult::QueryResult(Database& database, const QString& table, const QString& condition,
                         const QVariantList& values)
    : database_(database), generation_(database.generation()),
      columns_(usable(database).columns(table)),
      rowids_(findRowids(database.handle(), columns_, condition, values)),
      byRowid_(database.handle(),
               QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(columns_.quotedTable()),
               ErrorNumber::DatabaseQuery) {
    // An empty result keeps the starting state: BOF and EOF both true.
    if (!rowids_.empty()) {
        moveTo(0);
    }
}

QString QueryResult::fieldName(int position) const {
    columns_.checkPosition(position);
    return columns_.name(position);
}

void QueryResult::MoveFirst() {
    if (rowids_.empty()) {
        noCurrentRecord();
    }
    moveTo(0);
}

void QueryResult::MoveLast() {
    if (rowids_.empty()) {
        noCurrentRecord();
    }
    moveTo(RecordCount() - 1);
}

void QueryResult::MoveNext() {
    Move(1);
}

void QueryResult::MovePrevious() {
    Move(-1);
}

void QueryResult::Move(qint64 offset) {
    if ((offset >= 0 && eof_) || (offset <= 0 && bof_)) {
        noCurrentRecord();
    }
    // With 3 rows at index 1, Move(5) gives target 6, so EOF at index 3; Move(-5) gives BOF at -1;
    // Move(0) rereads row 1.
    const qint64 target = index_ + offset;
    if (target < 0) {
        index_ = -1;
        bof_ = true;
        eof_ = rowids_.empty();
        row_.clear();
    } else if (target >= RecordCount()) {
        index_ = RecordCount();
        eof_ = true;
        bof_ = rowids_.empty();
        row_.clear();
    } else {
        moveTo(target);
    }
}

QVariant QueryResult::Fields(const QString& name) const {
    return Fields(columns_.position(name));
}

QVariant QueryResult::Fields(int position) const {
    columns_.checkPosition(position);
    if (bof_ || eof_ || row_.isEmpty()) {
        noCurrentRecord();
    }
    return row_[position];
}

void QueryResult::moveTo(qint64 index) {
    requireConnection();
    index_ = index;
    bof_ = eof_ = false;
    byRowid_.reset();
    byRowid_.bind(1, rowids_[size_t(index)]);
    // A rowid whose row has since been deleted leaves row_ empty without setting BOF or EOF, so
    // Fields raises NoCurrentRecord.
    row_ = byRowid_.step() ? columns_.readRow(byRowid_, 0) : QVector<QVariant>();
    byRowid_.reset();
}

void QueryResult::requireConnection() const {
    // A reopened connection has a new generation, so the check also catches a close followed by an
    // open.
    if (!database_.isOpen() || database_.generation() != generation_) {
        throw AppError(ErrorNumber::DatabaseQuery,
                       QStringLiteral("查询所用的数据库连接已经关闭。"));
    }
}

qint64 QueryResult::rowid() const {
    if (bof_ || eof_) {
        return 0;
    }
    return rowids_.at(static_cast<size_t>(index_));
}
