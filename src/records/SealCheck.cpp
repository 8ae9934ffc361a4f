/*
 * Checks a record file against its seal chain and reports whatever no longer matches. run first
 * reads the signed head and checks its station and signature. ChainWalk then makes its passes in a
 * fixed order: walkSeals follows the seals by seq and recomputes each one from its record;
 * findUnsealedRows lists the rows from the chain's first row that no seal claims; findMoves pairs
 * suspect rows with suspect seals to find records that were moved; sortFindings orders everything
 * by row. Each pass uses what the earlier ones gathered, so the order cannot change. markOf judges
 * one row on its own.
 */
#include "records/SealCheck.h"

#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/SqliteStatement.h"
#include "records/CanonicalRow.h"
#include "records/RecordColumns.h"
#include "records/SealChain.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace {
using Finding = SealCheck::Finding;
using Kind = SealCheck::Finding::Kind;
using Seal = RecordSeal::Seal;

// Pairing each suspect row with each suspect seal costs their product; past this a file is
// told record by record without telling moves apart.
constexpr std::size_t kMostPairs = 4'000'000;
// seq, record_row, mainid, seal and the record's row id come before the record's columns.
constexpr int kJoinColumns = 5;

// A row whose columns match no seal of its own: changed in place, or stored without a seal.
struct SuspectRow {
    qint64 row;
    QString mainid;
    // The canonical bytes as read, kept so findMoves can seal them again under another row id.
    std::string columns;
};

// A seal that matches no row of its own: its record was changed, removed or moved.
struct SuspectSeal {
    qint64 row;
    Seal seal;
    // previous is the seal stored before this one in the walk; recomputedPrevious is the one its
    // predecessor's current columns give. findMoves tries both.
    Seal previous;
    Seal recomputedPrevious;
};

// A negative bound means the query has no parameter to bind.
qint64 scalar(Database& database, const QString& sql, qint64 bound) {
    SqliteStatement query = database.statement(sql, ErrorNumber::DatabaseQuery);
    if (bound >= 0) {
        query.bind(1, bound);
    }
    query.step();
    return query.columnInt64(0);
}

// One pass over the chain and the table; the figures and findings go into the report.
class ChainWalk {
public:
    ChainWalk(Database& database, SealCheck::Report& report)
        : database_(database), report_(report), head_(report.head) {}

    void walkSeals();
    void findUnsealedRows();
    void findMoves();
    void sortFindings();

private:
    void checkSeal(const SqliteStatement& rows, qint64 row, const Seal& seal);
    void checkChainEnd(qint64 lastSeq);

    Database& database_;
    SealCheck::Report& report_;
    const SealHead& head_;
    // Rows whose seals were checked against a record that is present, in walk order until
    // findUnsealedRows sorts them.
    std::vector<qint64> sealedRows_;
    std::vector<SuspectRow> suspectRows_;
    std::vector<SuspectSeal> suspectSeals_;
    CanonicalRow canonical_;
    // stored_ is the predecessor's seal as stored, and recomputed_ is the seal the predecessor's
    // current columns give. Both start as 32 zero bytes for seq 1.
    Seal stored_{};
    Seal recomputed_{};
    Seal atHead_{};
    qint64 rowAtHead_ = 0;
    // False after a gap in seq, until the next seal has been walked.
    bool linked_ = true;
};

void ChainWalk::walkSeals() {
    // The LEFT JOIN keeps a seal whose record row is gone, with that record's columns NULL; the
    // count check expects exactly the record table's columns after the five join columns.
    SqliteStatement rows = database_.statement(
        QStringLiteral("SELECT s.seq, s.record_row, s.mainid, s.seal, r.rowid, r.* FROM "
                       "record_seal AS s LEFT JOIN record AS r ON r.rowid = s.record_row "
                       "ORDER BY s.seq"),
        ErrorNumber::DatabaseQuery);
    RecordColumns::checkCount(rows.columnCount() - kJoinColumns, RecordColumns::Table::Record);
    qint64 expected = 1;
    qint64 lastRow = 0;
    while (rows.step()) {
        const qint64 seq = rows.columnInt64(0);
        const qint64 row = rows.columnInt64(1);
        if (seq > head_.sealed) {
            // Sealed by hand after the head was signed: the station never sealed this record.
            report_.findings.push_back(
                {Kind::Inserted, row, QString::fromUtf8(rows.columnText(kJoinColumns)), 0, 1});
            // This does not move expected, stored_ or linked_, so the rest of the chain is walked
            // as if this seal were not there.
            continue;
        }
        // A jump in seq is one Missing finding between the last row and this one, with the number
        // of seqs skipped: seq 2 and then seq 5 tell 2 missing.
        if (seq != expected) {
            report_.findings.push_back({Kind::Missing, lastRow, {}, row, seq - expected});
            linked_ = false;
        }
        expected = seq + 1;
        Seal seal{};
        RecordSeal::fromBytes(rows.columnStored(3).bytes, seal);
        // The record is gone, so it is told under the mainid the seal kept. Its stored seal also
        // stands in for the recomputed one, since there are no columns to recompute.
        if (rows.columnStored(4).type == SqliteStatement::Stored::Type::Null) {
            report_.findings.push_back({Kind::Removed, row, QString::fromUtf8(rows.columnText(2))});
            suspectSeals_.push_back({row, seal, stored_, recomputed_});
            recomputed_ = seal;
        } else {
            checkSeal(rows, row, seal);
        }
        // Every seal walked, whether its record is present or not, becomes the next stored
        // predecessor and ends any gap.
        stored_ = seal;
        linked_ = true;
        lastRow = row;
        ++report_.seals;
        // The seal at the signed seq is kept so checkChainEnd can compare it with the head's own
        // last seal and row.
        if (seq == head_.sealed) {
            atHead_ = seal;
            rowAtHead_ = row;
        }
    }
    checkChainEnd(expected - 1);
}

void ChainWalk::checkSeal(const SqliteStatement& rows, qint64 row, const Seal& seal) {
    canonical_.clear();
    canonical_.addColumns(rows, kJoinColumns, RecordColumns::kRecordColumns);
    const Seal viaStored = RecordSeal::of(stored_, row, canonical_.bytes());
    // The seal may chain from the predecessor's stored seal, or from the seal the predecessor's
    // current columns give. So when only the predecessor's stored seal was altered, this record is
    // not told as well.
    const bool holds =
        viaStored == seal ||
        (recomputed_ != stored_ && RecordSeal::of(recomputed_, row, canonical_.bytes()) == seal);
    sealedRows_.push_back(row);
    // After a gap the record is told Unchecked, not Changed: its real predecessor is missing, so a
    // mismatch shows nothing.
    if (!linked_) {
        report_.findings.push_back(
            {Kind::Unchecked, row, QString::fromUtf8(rows.columnText(kJoinColumns))});
    } else if (!holds) {
        const QString mainid = QString::fromUtf8(rows.columnText(kJoinColumns));
        report_.findings.push_back({Kind::Changed, row, mainid});
        // A changed record is both a suspect row and a suspect seal, since it may have been moved
        // here or moved away.
        suspectRows_.push_back({row, mainid, std::string(canonical_.bytes())});
        suspectSeals_.push_back({row, seal, stored_, recomputed_});
    }
    // The next record is tried against this one's recomputed seal, whether or not this one held.
    recomputed_ = viaStored;
}

void ChainWalk::checkChainEnd(qint64 lastSeq) {
    // Seals missing after the last one walked are told at the last row that was checked, with
    // their number: a head of 10 seals whose walk ends at seq 7 tells 3.
    if (lastSeq < head_.sealed) {
        report_.findings.push_back({Kind::Missing,
                                    sealedRows_.empty() ? 0 : sealedRows_.back(),
                                    {},
                                    0,
                                    head_.sealed - lastSeq});
    } else if (atHead_ != head_.lastSeal || rowAtHead_ != head_.lastRow) {
        report_.headProblems.push_back(SealCheck::HeadProblem::ChainEnd);
    }
}

void ChainWalk::findUnsealedRows() {
    std::sort(sealedRows_.begin(), sealedRows_.end());
    SqliteStatement rows =
        database_.statement(QStringLiteral("SELECT rowid FROM record WHERE rowid >= ? "
                                           "ORDER BY rowid"),
                            ErrorNumber::DatabaseQuery);
    rows.bind(1, head_.firstRow);
    // Only rows from the chain's first row on are looked at; the rows before it are counted as
    // older rows below.
    std::vector<qint64> unsealed;
    while (rows.step()) {
        const qint64 row = rows.columnInt64(0);
        if (!std::binary_search(sealedRows_.begin(), sealedRows_.end(), row)) {
            unsealed.push_back(row);
        }
    }
    // Rows that were sealed by hand were never added to sealedRows_, so they turn up as unsealed
    // again here. walkSeals has already told them, and they are not told twice.
    const std::set<qint64> toldInserted = [this] {
        std::set<qint64> told;
        for (const Finding& finding : report_.findings) {
            if (finding.kind == Kind::Inserted) {
                told.insert(finding.row);
            }
        }
        return told;
    }();
    for (const qint64 row : unsealed) {
        SuspectRow suspect{row, {}, {}};
        SealChain::readRecord(database_, row, canonical_, &suspect.mainid);
        suspect.columns = std::string(canonical_.bytes());
        if (!toldInserted.contains(row)) {
            report_.findings.push_back({Kind::Inserted, row, suspect.mainid});
        }
        // Every unsealed row, told here or earlier, becomes a suspect for findMoves.
        suspectRows_.push_back(std::move(suspect));
    }
    report_.olderRows = scalar(database_,
                               QStringLiteral("SELECT count(*) FROM record WHERE "
                                              "rowid < ?"),
                               head_.firstRow);
    if (report_.olderRows != head_.olderRows) {
        report_.headProblems.push_back(SealCheck::HeadProblem::OlderRows);
    }
}

// A row that matches another row's seal was moved there: told once as moved, not as a change
// here and a removal there.
void ChainWalk::findMoves() {
    // Past the limit the findings stay as walked: changed, inserted and removed, with no moves.
    if (suspectRows_.size() * suspectSeals_.size() > kMostPairs) {
        return;
    }
    std::set<qint64> movedRows;
    std::set<qint64> vacatedSeals;
    std::vector<Finding> moves;
    for (const SuspectRow& suspect : suspectRows_) {
        for (const SuspectSeal& seal : suspectSeals_) {
            // A seal is not tried against its own row, and a seal already matched is not matched
            // again. Each row takes its first match.
            if (seal.row == suspect.row || vacatedSeals.contains(seal.row)) {
                continue;
            }
            // The suspect's columns are sealed under the seal's own row id, from either
            // predecessor. Take a record moved from row 7 to row 12: it is told once as Reordered
            // at 12, and the Removed at 7 and the Inserted at 12 are dropped.
            if (RecordSeal::of(seal.previous, seal.row, suspect.columns) == seal.seal ||
                RecordSeal::of(seal.recomputedPrevious, seal.row, suspect.columns) == seal.seal) {
                moves.push_back({Kind::Reordered, suspect.row, suspect.mainid, seal.row});
                movedRows.insert(suspect.row);
                vacatedSeals.insert(seal.row);
                break;
            }
        }
    }
    // Drops what a move explains: a Changed at either row, an Inserted at the moved row, a Removed
    // at the vacated one.
    std::erase_if(report_.findings, [&](const Finding& finding) {
        switch (finding.kind) {
        case Kind::Changed:
            return movedRows.contains(finding.row) || vacatedSeals.contains(finding.row);
        case Kind::Inserted:
            return movedRows.contains(finding.row);
        case Kind::Removed:
            return vacatedSeals.contains(finding.row);
        default:
            return false;
        }
    });
    report_.findings.insert(report_.findings.end(), moves.begin(), moves.end());
}

void ChainWalk::sortFindings() {
    // A stable sort keeps the findings of one row in the order they were made.
    std::stable_sort(report_.findings.begin(), report_.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.row < b.row; });
}

bool hasRecordTable(Database& database) {
    return scalar(database,
                  QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                                 "name = 'record'"),
                  -1) == 1;
}
} // namespace

SealCheck::Report SealCheck::run(Database& database,
                                 const std::optional<StationKey::PublicKey>& key) {
    if (!hasRecordTable(database)) {
        throw AppError(ErrorNumber::NoSuchTable,
                       QStringLiteral("找不到表“%1”。").arg(QStringLiteral("record")));
    }
    Report report;
    report.records = scalar(database, QStringLiteral("SELECT count(*) FROM record"), -1);
    const std::optional<SealHead> head = SealChain::readHead(database);
    // A file with no head gives a report that holds only the record count.
    if (!head) {
        return report;
    }
    report.sealed = true;
    report.head = *head;
    if (key && *key != head->station) {
        report.headProblems.push_back(HeadProblem::OtherStation);
    }
    // When a key is given, the signature is checked against that key instead of the head's own
    // station key.
    if (!head->signatureHolds(key.value_or(head->station))) {
        report.headProblems.push_back(HeadProblem::Signature);
    }
    CanonicalRow first;
    // Its return is not checked: if the first row is gone, firstMainid stays empty.
    SealChain::readRecord(database, head->firstRow, first, &report.firstMainid);
    ChainWalk walk(database, report);
    walk.walkSeals();
    walk.findUnsealedRows();
    walk.findMoves();
    walk.sortFindings();
    return report;
}

SealCheck::Mark SealCheck::markOf(Database& database, qint64 rowid) {
    std::optional<SealHead> head;
    try {
        // A damaged head marks every row Modified instead of raising an error.
        head = SealChain::readHead(database);
    } catch (const AppError&) {
        return Mark::Modified;
    }
    if (!head) {
        return Mark::Unsealed;
    }
    SqliteStatement find = database.statement(
        QStringLiteral("SELECT seq, seal FROM record_seal WHERE record_row = ? ORDER BY seq DESC "
                       "LIMIT 1"),
        ErrorNumber::DatabaseQuery);
    find.bind(1, rowid);
    if (!find.step()) {
        // A row with no seal at or past the chain's first row should have been sealed, so it is
        // Modified; a row before it is older than the chain, so it is Unsealed.
        return rowid >= head->firstRow ? Mark::Modified : Mark::Unsealed;
    }
    const qint64 seq = find.columnInt64(0);
    Seal seal{};
    RecordSeal::fromBytes(find.columnStored(1).bytes, seal);
    Seal previous{};
    // Seq 1 chains from 32 zero bytes; any other seq needs its predecessor seal present and 32
    // bytes long.
    if (seq > 1) {
        SqliteStatement before =
            database.statement(QStringLiteral("SELECT seal FROM record_seal WHERE seq = ?"),
                               ErrorNumber::DatabaseQuery);
        before.bind(1, seq - 1);
        if (!before.step() || !RecordSeal::fromBytes(before.columnStored(0).bytes, previous)) {
            return Mark::Modified;
        }
    }
    CanonicalRow columns;
    // Verified needs all of these: the record present, its seal recomputed from the stored
    // predecessor, a seq within the signed head, and a head signed by its own station key. Unlike
    // the walk, only the stored predecessor is tried.
    const bool holds = SealChain::readRecord(database, rowid, columns) &&
                       RecordSeal::of(previous, rowid, columns.bytes()) == seal &&
                       seq <= head->sealed && head->signatureHolds(head->station);
    return holds ? Mark::Verified : Mark::Modified;
}

QString SealCheck::markName(Mark mark) {
    // Unsealed, and any value not named here, fall through to the last text.
    switch (mark) {
    case Mark::Verified:
        return QStringLiteral("已验证");
    case Mark::Modified:
        return QStringLiteral("被修改");
    case Mark::Unsealed:
        break;
    }
    return QStringLiteral("无校验");
}
