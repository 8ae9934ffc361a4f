#include "BenchRecordFile.h"

#include "platform/Database.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kRecordColumns = 66;

[[noreturn]] void giveUp(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}
} // namespace

BenchRecordFile::BenchRecordFile(const QString& path, const QString& password) {
    QFile::remove(path);
    Database::create(path, password, schema());
    if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK) {
        giveUp("cannot open the new record file");
    }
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
    sqlite3_bind_text(insert_, column, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

void BenchRecordFile::bindInt(int column, qint64 value) {
    sqlite3_bind_int64(insert_, column, value);
}

void BenchRecordFile::store() {
    if (sqlite3_step(insert_) != SQLITE_DONE) {
        giveUp("insert failed");
    }
    sqlite3_reset(insert_);
}

QString BenchRecordFile::schema() {
    QFile file(QStringLiteral(TESTER_DATA_DIR "/record.sql"));
    if (!file.open(QIODevice::ReadOnly)) {
        giveUp("cannot read record.sql");
    }
    return QString::fromUtf8(file.readAll());
}
