/*
 * Walks a table by rowid with prepared statements: forward_ and backward_ find the n-th row after
 * or before a rowid, byRowid_ rereads one row, and anyRow_ tells an empty table from an end. Edits
 * collect in pending_ until Update, which any move, AddNew or Update call runs first, builds an
 * INSERT or UPDATE for the assigned columns and caches it by SQL text in writes_. After storing,
 * the stored row is reread so the current row matches the table. Each step that reads or writes
 * first checks that the connection is the one opened with.
 */
#include "platform/RecordSet.h"

#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/RowCounts.h"

#include <QStringList>
#include <limits>
#include <sqlite3.h>
#include <utility>

namespace {
// Sentinel positions: rowid > min and rowid < max match every row, so a move from BOF or EOF
// starts at an end.
constexpr qint64 BeforeAnyRow = std::numeric_limits<qint64>::min();
constexpr qint64 AfterEveryRow = std::numeric_limits<qint64>::max();

[[noreturn]] void noCurrentRecord() {
    throw AppError(ErrorNumber::NoCurrentRecord,
                   QStringLiteral("没有当前记录：已在记录集的开头或末尾，或当前记录已被删除。"));
}

Database& usable(Database& database) {
    if (!database.isOpen()) {
        throw AppError(ErrorNumber::DatabaseQuery, QStringLiteral("数据库连接没有打开。"));
    }
    return database;
}

QString rowQuery(const TableColumns& columns, const QString& condition) {
    return QStringLiteral("SELECT rowid, * FROM %1 %2").arg(columns.quotedTable(), condition);
}
} // namespace

RecordSet::RecordSet(Database& database, const QString& table)
    : database_(database), generation_(database.generation()),
      columns_(usable(database).columns(table)),
      forward_(
          database.handle(),
          rowQuery(columns_, QStringLiteral("WHERE rowid > ? ORDER BY rowid LIMIT 1 OFFSET ?")),
          ErrorNumber::DatabaseQuery),
      backward_(database.handle(),
                rowQuery(columns_,
                         QStringLiteral("WHERE rowid < ? ORDER BY rowid DESC LIMIT 1 OFFSET ?")),
                ErrorNumber::DatabaseQuery),
      byRowid_(database.handle(), rowQuery(columns_, QStringLiteral("WHERE rowid = ?")),
               ErrorNumber::DatabaseQuery),
      anyRow_(database.handle(),
              QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(columns_.quotedTable()),
              ErrorNumber::DatabaseQuery) {
    // Starts on the first row; an empty table leaves BOF and EOF both set.
    count_ = RowCounts::read(database.handle(), columns_.table());
    readNeighbour(BeforeAnyRow, 1, true);
}

QString RecordSet::fieldName(int position) const {
    columns_.checkPosition(position);
    return columns_.name(position);
}

void RecordSet::MoveFirst() {
    moveToEnd(false);
}

void RecordSet::MoveLast() {
    moveToEnd(true);
}

void RecordSet::MoveNext() {
    Move(1);
}

void RecordSet::MovePrevious() {
    Move(-1);
}

void RecordSet::Move(qint64 offset) {
    requireConnection();
    // Pending edits are stored before moving, and a failed store raises before the position
    // changes.
    Update();
    if ((offset >= 0 && eof_) || (offset <= 0 && bof_)) {
        noCurrentRecord();
    }
    if (offset == 0) {
        // Move(0) rereads the current row and raises NoCurrentRecord if it has been deleted.
        requireCurrentRow();
        readRowid(rowid_);
        return;
    }
    // From rowid 10, Move(3) asks for rowid > 10 with OFFSET 2, the third row after it; from BOF,
    // Move(2) gives the second row.
    const qint64 from = bof_ ? BeforeAnyRow : eof_ ? AfterEveryRow : rowid_;
    const bool forward = offset > 0;
    if (!readNeighbour(from, forward ? offset : -offset, forward)) {
        // On a miss the rowid is kept, but BOF or EOF now hides it.
        leaveRows(forward);
    }
}

void RecordSet::moveToEnd(bool last) {
    requireConnection();
    Update();
    if (!readNeighbour(last ? AfterEveryRow : BeforeAnyRow, 1, !last)) {
        noCurrentRecord();
    }
}

bool RecordSet::readNeighbour(qint64 from, qint64 steps, bool forward) {
    SqliteStatement& query = forward ? forward_ : backward_;
    query.reset();
    query.bind(1, from);
    // OFFSET is steps - 1 because LIMIT 1 already returns the first neighbour.
    query.bind(2, steps - 1);
    const bool found = query.step();
    if (found) {
        rowid_ = query.columnInt64(0);
        row_ = columns_.readRow(query, 1);
        bof_ = eof_ = deleted_ = false;
    } else {
        // A miss sets both flags; leaveRows narrows them when a row exists, and in the constructor
        // both stay for an empty table.
        bof_ = eof_ = true;
        row_.clear();
    }
    query.reset();
    return found;
}

void RecordSet::readRowid(qint64 rowid) {
    byRowid_.reset();
    byRowid_.bind(1, rowid);
    // A missing row marks the position deleted and raises, leaving BOF and EOF as they were.
    if (!byRowid_.step()) {
        byRowid_.reset();
        deleted_ = true;
        row_.clear();
        noCurrentRecord();
    }
    rowid_ = rowid;
    row_ = columns_.readRow(byRowid_, 1);
    byRowid_.reset();
    bof_ = eof_ = deleted_ = false;
}

void RecordSet::leaveRows(bool forward) {
    // Moving off either end leaves BOF or EOF alone, unless the table has no row at all.
    const bool empty = !hasAnyRow();
    eof_ = forward || empty;
    bof_ = !forward || empty;
    row_.clear();
}

bool RecordSet::hasAnyRow() {
    anyRow_.reset();
    const bool any = anyRow_.step();
    anyRow_.reset();
    return any;
}

QVariant RecordSet::Fields(const QString& name) const {
    return Fields(columns_.position(name));
}

QVariant RecordSet::Fields(int position) const {
    columns_.checkPosition(position);
    // Assigned but unstored values win, so a field reads back what setField gave it before Update.
    if (const auto assigned = pending_.find(position); assigned != pending_.end()) {
        return assigned->second;
    }
    // Unassigned fields of a new row read as null here, not as the table's defaults.
    if (editing_ == Editing::Adding) {
        return QVariant();
    }
    requireCurrentRow();
    return row_[position];
}

void RecordSet::setField(const QString& name, const QVariant& value) {
    setField(columns_.position(name), value);
}

void RecordSet::setField(int position, const QVariant& value) {
    columns_.checkPosition(position);
    // Assigning outside an edit starts a change to the current row, so there must be one; during
    // AddNew no row is needed.
    if (editing_ == Editing::None) {
        requireCurrentRow();
        editing_ = Editing::Changing;
    }
    pending_[position] = value;
}

void RecordSet::AddNew() {
    requireConnection();
    Update();
    editing_ = Editing::Adding;
}

void RecordSet::Update() {
    if (editing_ == Editing::None) {
        return;
    }
    requireConnection();
    // A failed store drops the edit, so that the next AddNew or move does not fail on it again.
    const Editing editing = std::exchange(editing_, Editing::None);
    try {
        if (editing == Editing::Adding) {
            const qint64 rowid = insertPending();
            // The count follows only inserts that returned, and the new row then becomes current.
            ++count_;
            pending_.clear();
            readRowid(rowid);
        } else {
            updatePending();
            pending_.clear();
            readRowid(rowid_);
        }
    } catch (...) {
        pending_.clear();
        throw;
    }
}

void RecordSet::Delete() {
    requireConnection();
    requireCurrentRow();
    // Deleting drops any unstored edit rather than storing it.
    editing_ = Editing::None;
    pending_.clear();
    SqliteStatement& remove = writeStatement(
        QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(columns_.quotedTable()));
    remove.reset();
    remove.bind(1, rowid_);
    remove.step();
    // sqlite3_changes counts rows changed by the latest statement on this connection, so 1 means
    // this row went.
    const bool removed = sqlite3_changes(database_.handle()) == 1;
    remove.reset();
    // The position is marked deleted even when no row was removed; the count drops only on
    // success.
    deleted_ = true;
    row_.clear();
    if (!removed) {
        noCurrentRecord();
    }
    --count_;
}

qint64 RecordSet::insertPending() {
    QStringList names;
    QStringList marks;
    // std::map iterates in key order, so the column list here and the bind loop below line up.
    for (const auto& [position, value] : pending_) {
        names.append(columns_.quotedName(position));
        marks.append(QStringLiteral("?"));
    }
    const QString sql =
        names.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(columns_.quotedTable())
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(columns_.quotedTable(), names.join(QLatin1Char(',')),
                       marks.join(QLatin1Char(',')));
    SqliteStatement& insert = writeStatement(sql);
    insert.reset();
    int index = 1;
    for (const auto& [position, value] : pending_) {
        insert.bind(index++, value);
    }
    insert.step();
    insert.reset();
    return sqlite3_last_insert_rowid(database_.handle());
}

void RecordSet::updatePending() {
    QStringList assignments;
    for (const auto& [position, value] : pending_) {
        assignments.append(columns_.quotedName(position) + QLatin1String(" = ?"));
    }
    SqliteStatement& update =
        writeStatement(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                           .arg(columns_.quotedTable(), assignments.join(QLatin1Char(','))));
    update.reset();
    int index = 1;
    for (const auto& [position, value] : pending_) {
        update.bind(index++, value);
    }
    // The rowid binds after the assignments: with two fields, ?1 and ?2 take values and ?3 the
    // rowid.
    update.bind(index, rowid_);
    update.step();
    const bool changed = sqlite3_changes(database_.handle()) == 1;
    update.reset();
    if (!changed) {
        noCurrentRecord();
    }
}

SqliteStatement& RecordSet::writeStatement(const QString& sql) {
    // Statements are cached by SQL text, so each set of assigned columns is prepared once and
    // reused.
    auto found = writes_.find(sql);
    if (found == writes_.end()) {
        found =
            writes_
                .emplace(sql, SqliteStatement(database_.handle(), sql, ErrorNumber::DatabaseWrite))
                .first;
    }
    return found->second;
}

void RecordSet::requireCurrentRow() const {
    if (bof_ || eof_ || deleted_) {
        noCurrentRecord();
    }
}

void RecordSet::requireConnection() const {
    if (!database_.isOpen() || database_.generation() != generation_) {
        throw AppError(ErrorNumber::DatabaseQuery,
                       QStringLiteral("记录集所用的数据库连接已经关闭。"));
    }
}
