/*
 * Builds one product's test history by running the same parameterised SELECT on each record file.
 * Each matching row becomes a HistoryEntry that names its failed items, and all entries are then
 * sorted newest first. A file whose opening or query raises AppError is listed as unreadable and
 * adds nothing. recordFiles supplies the list of files, each at most once by canonical path.
 */
#include "statistics/ProductHistory.h"

#include "common/AppError.h"
#include "common/ItemKind.h"
#include "platform/Database.h"
#include "platform/SqliteStatement.h"
#include "records/TestRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <tuple>

namespace {

// The columns of a row before its item groups (test date, time and verdict), and those read of
// each group: kind, pass, applied value, reading.
constexpr int kFirstItemColumn = 3;
constexpr int kItemColumns = 4;

// For n = 1 the item part reads "kind1, pass1, output1, measured1", so slot s begins at column 3 +
// 4 × s. The key is bound, and the column name is one of the two literals chosen in find.
QString selectSql(const QString& column) {
    QStringList items;
    for (int n = 1; n <= kSlotCount; ++n) {
        items << QStringLiteral("kind%1, pass%1, output%1, measured%1").arg(n);
    }
    return QStringLiteral("SELECT testdate, testtime, allpass, %1 FROM record WHERE %2 = ?")
        .arg(items.join(QStringLiteral(", ")), column);
}

// An item with a kind whose pass flag is not true; one without readings was never tested.
QStringList failingItems(const SqliteStatement& row) {
    QStringList failing;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // For slot 2 this gives columns 11 to 14: kind, pass flag, applied value and reading.
        const int first = kFirstItemColumn + kItemColumns * slot;
        const std::optional<ItemKind> kind = itemKindFromCode(row.column(first).toInt());
        // The slots skipped are those with an unknown code, an empty kind or a pass flag that
        // reads as non-zero. A pass flag reading 0 counts as failing.
        if (!kind || *kind == ItemKind::None || row.column(first + 1).toLongLong() != 0) {
            continue;
        }
        const bool untested =
            !TestRecord::isTested(itemKindCode(*kind), false, row.column(first + 2).toString(),
                                  row.column(first + 3).toString());
        const QString notTested = TestRecord::verdictName(TestRecord::Verdict::NotTested);
        failing << itemKindName(*kind) +
                       (untested ? QStringLiteral("(%1)").arg(notTested) : QString());
    }
    return failing;
}

} // namespace

ProductHistory::Result ProductHistory::find(const QString& barcode, const QString& productNo,
                                            const QStringList& files, const QString& password) {
    Result result;
    // The barcode wins whenever it is given, even if a product number is given too.
    const bool byBarcode = !barcode.isEmpty();
    const QString key = byBarcode ? barcode : productNo;
    // With neither key no file is opened.
    if (key.isEmpty()) {
        return result;
    }
    const QString column =
        byBarcode ? QStringLiteral("productbarcode") : QStringLiteral("productno");
    for (const QString& file : files) {
        try {
            readFile(file, column, key, password, result.entries);
        } catch (const AppError&) {
            result.unreadable << file;
        }
    }
    std::stable_sort(result.entries.begin(), result.entries.end(),
                     [](const HistoryEntry& a, const HistoryEntry& b) {
                         // The stored texts compare as strings: eight-digit "yyyymmdd" and
                         // "hh:mm:ss" sort in time order. The stable sort keeps equal timestamps
                         // in the order of the files.
                         return std::tie(a.testDate, a.testTime) > std::tie(b.testDate, b.testTime);
                     });
    return result;
}

void ProductHistory::readFile(const QString& file, const QString& column, const QString& key,
                              const QString& password, std::vector<HistoryEntry>& entries) {
    Database database;
    // A wrong password or missing table raises AppError here or in the statement, and find records
    // the file as unreadable.
    database.open(file, password, Database::Access::ReadOnly);
    SqliteStatement select = database.statement(selectSql(column), ErrorNumber::DatabaseQuery);
    select.bind(1, key);
    std::vector<HistoryEntry> found;
    while (select.step()) {
        found.push_back({file, select.column(0).toString(), select.column(1).toString(),
                         select.column(2).toLongLong() != 0, failingItems(select)});
    }
    // Only a file read to its end adds to the history.
    entries.insert(entries.end(), found.begin(), found.end());
}

QStringList ProductHistory::recordFiles(const QString& folder, const QString& openFile) {
    QStringList candidates;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("*.mdb")}, QDir::Files | QDir::Readable, QDir::Name)) {
        candidates << dir.filePath(name);
    }
    if (!openFile.isEmpty()) {
        candidates << openFile;
    }
    QStringList files;
    QSet<QString> seen;
    for (const QString& file : candidates) {
        // canonicalFilePath is empty for a file that does not exist, so such a file is dropped. Of
        // two spellings of one file, the first one met is kept.
        const QString canonical = QFileInfo(file).canonicalFilePath();
        if (!canonical.isEmpty() && !seen.contains(canonical)) {
            seen.insert(canonical);
            files << file;
        }
    }
    return files;
}
