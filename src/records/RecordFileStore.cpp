#include "records/RecordFileStore.h"

#include "common/AppError.h"
#include "records/RecordIndexes.h"
#include "records/RecordWriter.h"
#include "records/SealChain.h"
#include "settings/Defaults.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

RecordFileStore::RecordFileStore(QString stationKeyPath)
    : stationKeyPath_(std::move(stationKeyPath)) {}

bool RecordFileStore::open(const QString& path, const QString& templatePath) {
    if (!QFileInfo::exists(path)) {
        createFromTemplate(path, templatePath);
    }
    if (isReadOnly(path)) {
        return false;
    }
    close();
    // A station whose key cannot be used stores nothing rather than records without seals.
    stationKey();
    database_.open(path, Defaults::databasePassword());
    // A file without the query's indexes is still saved into; it only queries more slowly.
    RecordIndexes::ensure(database_);
    try {
        SealChain::ensureTables(database_);
        record_.emplace(database_, QStringLiteral("record"));
    } catch (...) {
        database_.close();
        throw;
    }
    return true;
}

// A new file starts as a copy of the empty template; the copy is made under another name and
// renamed, so a failed copy never leaves a half file where the operator pointed.
void RecordFileStore::createFromTemplate(const QString& path, const QString& templatePath) {
    if (!QFileInfo::exists(templatePath)) {
        throw AppError(ErrorNumber::FileNotFound,
                       QStringLiteral("找不到文件“%1”。").arg(templatePath));
    }
    const QString partial = path + QStringLiteral(".new");
    QFile::remove(partial);
    if (!QFile::copy(templatePath, partial) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("不能创建文件“%1”。").arg(path));
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::ReadOther);
}

// The database opens a file it may not write without complaint and then fails every row, so the
// file is judged before it is taken. Asked with the effective rights the database writes with;
// the file itself is not opened, since closing a descriptor of it would drop the locks that
// another connection of this process holds on it. Only a plain "no" counts: a check the system
// cannot answer leaves the judgement to the writes.
bool RecordFileStore::isReadOnly(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0) {
        return false;
    }
    const int reason = errno;
    return reason == EACCES || reason == EROFS;
}

void RecordFileStore::close() {
    record_.reset();
    database_.close();
}

QString RecordFileStore::openPath() const {
    return database_.path();
}

std::optional<QString> RecordFileStore::lastKey() {
    RecordSet& record = table();
    if (record.RecordCount() == 0) {
        return std::nullopt;
    }
    record.MoveLast();
    return record.Fields(0).toString();
}

// The record and its seal are one transaction: a stop at any moment leaves both or neither.
SealLink RecordFileStore::WriteRecord(const TestRecord& test) {
    RecordSet& record = table();
    database_.statement(QStringLiteral("BEGIN IMMEDIATE"), ErrorNumber::DatabaseWrite).step();
    try {
        RecordWriter::WriteRecord(record, test);
        SealLink link = SealChain::append(database_, record.rowid(), stationKey());
        database_.statement(QStringLiteral("COMMIT"), ErrorNumber::DatabaseWrite).step();
        return link;
    } catch (...) {
        rollBack();
        throw;
    }
}

// The record set counted the row that was rolled back and stands on it; a fresh one reads the
// table as it is.
void RecordFileStore::rollBack() {
    try {
        database_.statement(QStringLiteral("ROLLBACK"), ErrorNumber::DatabaseWrite).step();
    } catch (const AppError&) {
        // SQLite rolls back by itself after some failures (a full disk); nothing is left to undo.
    }
    record_.reset();
    record_.emplace(database_, QStringLiteral("record"));
}

const StationKey& RecordFileStore::stationKey() {
    if (!stationKey_) {
        stationKey_ = std::make_unique<const StationKey>(stationKeyPath_);
    }
    return *stationKey_;
}

RecordSet& RecordFileStore::table() {
    if (!record_) {
        throw AppError(ErrorNumber::NoCurrentRecord, QStringLiteral("没有打开记录文件。"));
    }
    return *record_;
}
