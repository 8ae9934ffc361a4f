/*
 * Builds a record file for benchmarks and fills it in bulk. The constructor makes the file from
 * the record schema, opens it over a bare SQLite handle, starts one transaction and prepares the
 * 66-value insert. Callers bind values and call store() for each row. The destructor finalizes the
 * insert and commits, so no row is saved before the object is destroyed.
 */
#include "BenchRecordFile.h"

#include "platform/Database.h"

#include <QDate>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {
// Must match the record table's column count; the constructor builds one "?" plus 65 ",?" from it.
constexpr int kRecordColumns = 66;

// Every setup or insert failure ends the whole process with exit code 1.
[[noreturn]] void giveUp(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}
} // namespace

BenchRecordFile::BenchRecordFile(const QString& path, const QString& password) {
    // Removing the old file first lets Database::create start from an empty file.
    QFile::remove(path);
    Database::create(path, password, schema());
    if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK) {
        giveUp("cannot open the new record file");
    }
    // A negative cache_size is read as KiB, so -262144 is a 256 MiB page cache. The BEGIN opens
    // the transaction that the destructor commits.
    sqlite3_exec(db_, "PRAGMA cache_size = -262144; BEGIN", nullptr, nullptr, nullptr);
    QString marks = QStringLiteral("?");
    for (int column = 1; column < kRecordColumns; ++column) {
        marks += QStringLiteral(",?");
    }
    const QByteArray sql = QStringLiteral("INSERT INTO record VALUES (%1)").arg(marks).toUtf8();
    if (sqlite3_prepare_v2(db_, sql.constData(), -1, &insert_, nullptr) != SQLITE_OK) {
        giveUp("cannot prepare the insert");
    }
}

BenchRecordFile::~BenchRecordFile() {
    sqlite3_finalize(insert_);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

void BenchRecordFile::bindText(int column, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because `bytes` is freed when this method
    // returns.
    sqlite3_bind_text(insert_, column, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

void BenchRecordFile::bindInt(int column, qint64 value) {
    sqlite3_bind_int64(insert_, column, value);
}

void BenchRecordFile::store() {
    if (sqlite3_step(insert_) != SQLITE_DONE) {
        giveUp("insert failed");
    }
    // Reset lets the statement run again; the bindings stay until they are rebound.
    sqlite3_reset(insert_);
}

QString BenchRecordFile::schema() {
    QFile file(QStringLiteral(TESTER_DATA_DIR "/record.sql"));
    if (!file.open(QIODevice::ReadOnly)) {
        giveUp("cannot read record.sql");
    }
    return QString::fromUtf8(file.readAll());
}

QString BenchRecordFile::barcodeOf(qint64 row) {
    // The row number is zero-padded to eight digits, so row 42 gives "BC00000042".
    return QStringLiteral("BC%1").arg(row, 8, 10, QLatin1Char('0'));
}

void BenchRecordFile::storeTypical(qint64 row) {
    // Dates repeat every 1000 rows from 2021-01-01, so row 1000 has the same date as row 0.
    const QString date = QDate(2021, 1, 1).addDays(row % 1000).toString(QStringLiteral("yyyyMMdd"));
    bindText(1, QStringLiteral("A01%1090000P%2").arg(date).arg(row));
    bindText(2, QStringLiteral("华南电器"));
    bindText(3, QStringLiteral("A01"));
    bindText(4, date);
    bindText(5, QStringLiteral("09:00:00"));
    bindText(6, QStringLiteral("产品%1型").arg(row % 10));
    bindText(7, QStringLiteral("T%1").arg(row % 50));
    bindText(8, QStringLiteral("P%1").arg(row, 7, 10, QLatin1Char('0')));
    bindText(9, barcodeOf(row));
    for (int column = 10; column <= 14; ++column) {
        bindText(column, QStringLiteral("信息%1").arg(column));
    }
    // The value is 0 (failed) for every seventh row, including row 0, and 1 for all other rows.
    bindInt(15, row % 7 != 0);
    for (int column = 16; column <= 18; ++column) {
        bindText(column, QString());
    }
    for (int slot = 0; slot < 6; ++slot) {
        // Each item takes eight columns, so slot 0 fills columns 19–26 and slot 5 fills 59–66, the
        // last column.
        const int at = 19 + 8 * slot;
        bindInt(at, slot + 1);
        bindText(at + 1, QStringLiteral("1500V"));
        bindText(at + 2, QStringLiteral("18.00mA"));
        bindInt(at + 3, 1);
        bindText(at + 4, QStringLiteral("3s"));
        bindText(at + 5, QStringLiteral("1500V"));
        bindText(at + 6, QStringLiteral("10mA"));
        bindText(at + 7, QStringLiteral("0mA"));
    }
    store();
}
