/*
 * Brings the workbook up to date with the record file in three stages. `run` opens the record
 * history. If it cannot be read, or holds nothing, and a newest row is given, that row is appended
 * alone. `catchUp` asks `position` where the workbook stands: first from the tag of its last
 * append, otherwise by matching its last row against stored records. It then reads the records
 * after that point in chunks of `kChunk`. Each chunk is written with one `Workbook::appendRows`
 * call, tagged with its last record, so that a later run resumes right after it.
 */
#include "records/WorkbookCatchUp.h"

#include "common/AppError.h"
#include "records/RecordHistory.h"
#include "records/WorkbookRow.h"
#include "settings/Defaults.h"
#include "xlsx/Workbook.h"

#include <QFileInfo>

namespace {

// FNV-1a: only tells one record from another that took its rowid, nothing stronger is needed.
quint32 digestOf(const QString& mainId) {
    // These are the 32-bit FNV-1a offset basis and prime. Each UTF-8 byte is XORed in and then
    // multiplied, wrapping modulo 2^32.
    quint32 hash = 2166136261U;
    for (const char byte : mainId.toUtf8()) {
        hash = (hash ^ static_cast<quint8>(byte)) * 16777619U;
    }
    return hash;
}

QString columnName(int index) {
    QString name;
    // This is bijective base 26 with no zero digit, so index 0 gives "A", index 25 gives "Z" and
    // index 26 gives "AA". For index 27, n is 28: (28-1)%26 = 1 gives 'B', then n becomes 27/26 =
    // 1, which gives 'A' in front, so the result is "AB".
    for (int n = index + 1; n > 0; n = (n - 1) / 26) {
        name.prepend(QChar(u'A' + (n - 1) % 26));
    }
    return name;
}

// Only the cells the record produces are compared, trimmed on both sides. A column missing from
// the sheet row reads as an empty string, so it matches an empty cell.
bool sameRow(const std::vector<QString>& cells, const QMap<QString, QString>& row) {
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].trimmed() != row.value(columnName(static_cast<int>(i))).trimmed()) {
            return false;
        }
    }
    return true;
}

} // namespace

WorkbookCatchUp::WorkbookCatchUp(QString recordFile, QString workbookPath, QString templatePath)
    : recordFile_(std::move(recordFile)), workbookPath_(std::move(workbookPath)),
      templatePath_(std::move(templatePath)) {}

quint64 WorkbookCatchUp::tagOf(const StoredTest& stored) {
    // The rowid must fit the upper 32 bits. For example, rowid 5 with digest 0xABCD1234 gives
    // 0x00000005ABCD1234. Rowids of 0 or below, or above 0xFFFFFFFF, get 0, which means no tag.
    if (stored.rowId <= 0 || stored.rowId > 0xFFFFFFFFLL) {
        return 0;
    }
    return quint64(stored.rowId) << 32 | digestOf(stored.test.mainId);
}

WorkbookCatchUp::Result WorkbookCatchUp::run(const std::optional<std::vector<QString>>& newest) {
    std::optional<RecordHistory> history;
    try {
        history.emplace(recordFile_, Defaults::databasePassword());
    } catch (const AppError&) {
        // If there is no newest row, there is nothing to append without the history, so the
        // failure is passed on. Otherwise the just-ended test still gets its row, untagged.
        if (!newest) {
            throw;
        }
        return {1, Workbook::appendRow(workbookPath_, templatePath_, *newest), false};
    }
    // An empty history gives the newest row no rowid to tag, so it is appended alone, as above.
    if (newest && history->lastRowId() == 0) {
        return {1, Workbook::appendRow(workbookPath_, templatePath_, *newest), false};
    }
    return catchUp(*history, newest);
}

WorkbookCatchUp::Result
WorkbookCatchUp::catchUp(RecordHistory& history,
                         const std::optional<std::vector<QString>>& newest) {
    const qint64 last = history.lastRowId();
    Result result;
    if (last == 0) {
        return result;
    }
    const std::optional<qint64> from = position(history, last);
    result.unplaced = !from;
    // When the workbook's position is unknown, starting just below `last` means only the newest
    // record is taken, so no older record is appended.
    qint64 at = from ? *from : last - 1;
    // With an unknown position and no newest row, there is nothing that may be appended.
    if (!from && !newest) {
        return result;
    }
    // Stops when the chunk is empty as well as when `last` is reached, so gaps in the rowids
    // cannot make the loop spin. An AppError thrown by `appendRows` leaves the earlier chunks
    // written.
    while (at < last) {
        const std::vector<StoredTest> records = history.after(at, kChunk);
        if (records.empty()) {
            break;
        }
        std::vector<std::vector<QString>> rows;
        for (const StoredTest& stored : records) {
            // The newest record takes the cells its test gave rather than cells rebuilt from the
            // stored copy.
            const bool isNewest = newest && stored.rowId == last;
            rows.push_back(isNewest ? *newest : WorkbookRow::cells(stored.test));
        }
        const quint32 first =
            Workbook::appendRows(workbookPath_, templatePath_, rows, tagOf(records.back()));
        result.appended += static_cast<int>(rows.size());
        // `appendRows` returns the number of the chunk's first row. For example, first row 10 with
        // 3 rows gives lastRow 12.
        result.lastRow = first + static_cast<quint32>(rows.size()) - 1;
        at = records.back().rowId;
    }
    return result;
}

std::optional<qint64> WorkbookCatchUp::position(RecordHistory& history, qint64 last) const {
    // The tag's upper half is a rowid. It counts only if the record now at that rowid digests to
    // the same tag, so a replaced record file that reuses the rowid falls through to the lookup.
    if (const std::optional<quint64> tag = Workbook::lastTag(workbookPath_)) {
        const qint64 rowId = static_cast<qint64>(*tag >> 32);
        const std::optional<StoredTest> tagged = history.at(rowId);
        if (tagged && tagOf(*tagged) == *tag) {
            return rowId;
        }
    }
    if (!QFileInfo::exists(workbookPath_)) {
        // With no workbook, every record is missing, so the run starts before the first rowid.
        return 0;
    }
    return lookUpLastRow(history, last);
}

// Only rows below the template's own (its headings) can be records.
std::optional<qint64> WorkbookCatchUp::lookUpLastRow(RecordHistory& history, qint64 last) const {
    const SheetRows::Rows rows = Workbook::readRows(workbookPath_);
    // Row numbers are the map's keys. If the last row is at or above the template's headings, the
    // workbook has no records yet.
    if (rows.isEmpty() || rows.lastKey() <= templateRows()) {
        return 0;
    }
    const QMap<QString, QString>& lastRow = rows.last();
    // Starting at `last + 1` includes the last record itself. Each chunk's last rowid becomes the
    // next bound, so the search walks down through the file. The first record whose cells equal
    // the sheet's last row wins.
    for (qint64 before = last + 1;;) {
        const std::vector<StoredTest> records = history.before(before, kChunk);
        if (records.empty()) {
            // Every record was checked and none matched: the position is unknown.
            return std::nullopt;
        }
        for (const StoredTest& stored : records) {
            if (sameRow(WorkbookRow::cells(stored.test), lastRow)) {
                return stored.rowId;
            }
        }
        before = records.back().rowId;
    }
}

int WorkbookCatchUp::templateRows() const {
    // A missing template counts as having no heading rows.
    if (!QFileInfo::exists(templatePath_)) {
        return 0;
    }
    const SheetRows::Rows rows = Workbook::readRows(templatePath_);
    return rows.isEmpty() ? 0 : rows.lastKey();
}
