/*
 * Keeps the seal chain of a record file in two side tables beside table `record`. append seals a
 * record already stored by chaining its columns, as the file now holds them, from the head's last
 * seal, then rewrites and re-signs the single head row; linkOf and readHead read the chain back.
 * The head carries the number of seals, the chain's first and last rows, the count of rows older
 * than the chain and the chain's name. A file without a head has nothing sealed, and its first
 * seal chains from 32 zero bytes.
 */
#include "records/SealChain.h"

#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/SqliteStatement.h"
#include "records/CanonicalRow.h"
#include "records/RecordColumns.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <algorithm>

namespace {
void run(Database& database, const QString& sql) {
    database.statement(sql, ErrorNumber::DatabaseWrite).step();
}

qint64 count(Database& database, const QString& sql) {
    SqliteStatement find = database.statement(sql, ErrorNumber::DatabaseQuery);
    find.step();
    return find.columnInt64(0);
}

// Copies only a blob of exactly N bytes; any other length leaves `into` as it was and returns
// false, which callers treat as a damaged value.
template <std::size_t N> bool copyBlob(std::string_view bytes, std::array<unsigned char, N>& into) {
    if (bytes.size() != N) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), into.begin());
    return true;
}

template <std::size_t N> QByteArray blob(const std::array<unsigned char, N>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(N));
}
} // namespace

// A file that already has both tables only gets the chain column it may lack. Otherwise the tables
// and the index are made under BEGIN IMMEDIATE, so no other writer gets in between, and any
// AppError rolls the whole set back before it is raised again.
void SealChain::ensureTables(Database& database) {
    if (hasTables(database)) {
        addChainColumn(database);
        return;
    }
    run(database, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // IF NOT EXISTS lets a file that holds just one of the two tables get the other without an
        // error.
        run(database, QStringLiteral("CREATE TABLE IF NOT EXISTS record_seal (seq INTEGER PRIMARY "
                                     "KEY, record_row INTEGER NOT NULL, mainid TEXT, seal BLOB "
                                     "NOT NULL)"));
        run(database, QStringLiteral("CREATE INDEX IF NOT EXISTS record_seal_row ON record_seal "
                                     "(record_row)"));
        // CHECK (only = 1) keeps the head table to one row, which writeHead replaces each time.
        run(database,
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS record_seal_head (only INTEGER PRIMARY KEY "
                "CHECK (only = 1), station_key BLOB NOT NULL, first_row INTEGER NOT "
                "NULL, older_rows INTEGER NOT NULL, sealed INTEGER NOT NULL, last_row "
                "INTEGER NOT NULL, last_seal BLOB NOT NULL, signature BLOB NOT NULL, chain TEXT)"));
        run(database, QStringLiteral("COMMIT"));
    } catch (const AppError&) {
        run(database, QStringLiteral("ROLLBACK"));
        throw;
    }
}

// Files sealed before their chains were copied to the central database lack the chain's name.
void SealChain::addChainColumn(Database& database) {
    // A count of zero means the older head layout without `chain`; the column is added in place.
    if (count(database, QStringLiteral("SELECT count(*) FROM pragma_table_info('record_seal_head') "
                                       "WHERE name = 'chain'")) == 0) {
        run(database, QStringLiteral("ALTER TABLE record_seal_head ADD COLUMN chain TEXT"));
    }
}

// True only when both tables exist; either one alone counts as none.
bool SealChain::hasTables(Database& database) {
    return count(database, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = "
                                          "'table' AND name IN ('record_seal', "
                                          "'record_seal_head')")) == 2;
}

SealLink SealChain::append(Database& database, qint64 rowid, const StationKey& key) {
    CanonicalRow columns;
    QString mainid;
    // The columns and mainid are read back from the file, so the seal covers what is stored at
    // `rowid`, not what the caller meant to store.
    if (!readRecord(database, rowid, columns, &mainid)) {
        throw AppError(ErrorNumber::NoCurrentRecord,
                       QStringLiteral("要加校验的测试记录不在记录文件中。"));
    }
    std::optional<SealHead> head = readHead(database);
    RecordSeal::Seal previous{};
    QString chain;
    // An existing chain goes on from the head's last seal. Without a head a chain starts at this
    // row, and the rows already before it are counted for the head's olderRows.
    if (head) {
        previous = head->lastSeal;
        chain = chainOf(database);
    } else {
        head.emplace();
        head->firstRow = rowid;
        head->olderRows = countBefore(database, rowid);
    }
    const RecordSeal::Seal seal = RecordSeal::of(previous, rowid, columns.bytes());
    // Only a chain just started reaches here with no name: chainOf always gives one.
    if (chain.isEmpty()) {
        chain = newChainName();
    }
    // The new seq is one past the head's count: a head with 4 seals gives this record seq 5.
    ++head->sealed;
    // A seal row numbered past the signed head was put there by hand; the record it claimed is
    // told as unsealed, and the number belongs to this record.
    SqliteStatement insert = database.statement(
        QStringLiteral("INSERT OR REPLACE INTO record_seal (seq, record_row, mainid, seal) "
                       "VALUES (?, ?, ?, ?)"),
        ErrorNumber::DatabaseWrite);
    insert.bindAll({head->sealed, rowid, mainid, blob(seal)});
    insert.step();
    head->lastRow = rowid;
    head->lastSeal = seal;
    head->station = key.publicKey();
    // Signed last, after every signed field is set, so the signature matches the head as it is
    // written.
    head->signature = key.sign(head->signedBytes());
    writeHead(database, *head, chain);
    return {chain, head->sealed, rowid, previous, seal, *head};
}

// A chain that has no name yet gives nothing, even for a record that is sealed.
std::optional<SealLink> SealChain::linkOf(Database& database, qint64 rowid) {
    const std::optional<SealHead> head = readHead(database);
    if (!head) {
        return std::nullopt;
    }
    const QString chain = namedChain(database);
    // A seal numbered past the signed head was put there by hand and seals nothing.
    SqliteStatement read = database.statement(
        QStringLiteral("SELECT sealed.seq, sealed.seal, before.seal FROM record_seal AS sealed "
                       "LEFT JOIN record_seal AS before ON before.seq = sealed.seq - 1 "
                       "WHERE sealed.record_row = ? AND sealed.seq <= ? ORDER BY sealed.seq "
                       "DESC LIMIT 1"),
        ErrorNumber::DatabaseQuery);
    // The bound head->sealed leaves out seals numbered past the signed head; ORDER BY seq DESC
    // takes the newest when the same row was sealed more than once.
    read.bindAll({rowid, head->sealed});
    if (chain.isEmpty() || !read.step()) {
        return std::nullopt;
    }
    SealLink link{chain, read.columnInt64(0), rowid, {}, {}, *head};
    // Seq 1 keeps its previous seal as the 32 zero bytes the chain starts from; any other seq
    // needs a predecessor seal of exactly 32 bytes, or the file's seals are reported as damaged.
    const bool first = link.seq == 1;
    if (!copyBlob(read.columnStored(1).bytes, link.seal) ||
        (!first && !copyBlob(read.columnStored(2).bytes, link.previous))) {
        throw AppError(ErrorNumber::NotADatabase, QStringLiteral("记录文件的校验已损坏。"));
    }
    return link;
}

QString SealChain::namedChain(Database& database) {
    SqliteStatement named =
        database.statement(QStringLiteral("SELECT chain FROM record_seal_head WHERE only = 1"),
                           ErrorNumber::DatabaseQuery);
    return named.step() ? QString::fromUtf8(named.columnText(0)) : QString();
}

// A chain begun by an older program has no name yet and takes one now, kept from then on.
QString SealChain::chainOf(Database& database) {
    if (const QString named = namedChain(database); !named.isEmpty()) {
        return named;
    }
    return newChainName();
}

// Random rather than taken from the records: two files may well begin with the same record (one
// test saved into both), and their chains must still be told apart.
QString SealChain::newChainName() {
    // Four 32-bit words from the system generator, each written as eight hex digits padded with
    // zeros, give a 32-character name.
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString name;
    for (const quint32 word : words) {
        name += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    }
    return name;
}

// No side tables, or no head row yet: either way the file holds no sealed record.
std::optional<SealHead> SealChain::readHead(Database& database) {
    if (!hasTables(database)) {
        return std::nullopt;
    }
    SqliteStatement read = database.statement(
        QStringLiteral("SELECT station_key, first_row, older_rows, sealed, last_row, last_seal, "
                       "signature FROM record_seal_head WHERE only = 1"),
        ErrorNumber::DatabaseQuery);
    if (!read.step()) {
        return std::nullopt;
    }
    SealHead head;
    head.firstRow = read.columnInt64(1);
    head.olderRows = read.columnInt64(2);
    head.sealed = read.columnInt64(3);
    head.lastRow = read.columnInt64(4);
    // Station key, last seal and signature must each be exactly the size of their array; one of
    // any other size is raised as a damaged head.
    if (!copyBlob(read.columnStored(0).bytes, head.station) ||
        !copyBlob(read.columnStored(5).bytes, head.lastSeal) ||
        !copyBlob(read.columnStored(6).bytes, head.signature)) {
        throw AppError(ErrorNumber::NotADatabase, QStringLiteral("记录文件的校验头已损坏。"));
    }
    return head;
}

bool SealChain::readRecord(Database& database, qint64 rowid, CanonicalRow& columns,
                           QString* mainid) {
    // With rowid selected first, the record's own columns start at kFirstColumn, and mainid is the
    // first of them.
    SqliteStatement read = database.statement(
        QStringLiteral("SELECT rowid, * FROM record WHERE rowid = ?"), ErrorNumber::DatabaseQuery);
    read.bind(1, rowid);
    if (!read.step()) {
        return false;
    }
    RecordColumns::checkCount(read.columnCount() - kFirstColumn, RecordColumns::Table::Record);
    // Cleared first because the caller may pass a CanonicalRow already filled by an earlier read.
    columns.clear();
    columns.addColumns(read, kFirstColumn, RecordColumns::kRecordColumns);
    if (mainid != nullptr) {
        *mainid = QString::fromUtf8(read.columnText(kFirstColumn));
    }
    return true;
}

void SealChain::writeHead(Database& database, const SealHead& head, const QString& chain) {
    SqliteStatement write = database.statement(
        QStringLiteral("INSERT OR REPLACE INTO record_seal_head (only, station_key, first_row, "
                       "older_rows, sealed, last_row, last_seal, signature, chain) VALUES (1, ?, "
                       "?, ?, ?, ?, ?, ?, ?)"),
        ErrorNumber::DatabaseWrite);
    write.bindAll({blob(head.station), head.firstRow, head.olderRows, head.sealed, head.lastRow,
                   blob(head.lastSeal), blob(head.signature), chain});
    write.step();
}

// Counts the rows stored before the chain began; append calls it only when a chain starts.
qint64 SealChain::countBefore(Database& database, qint64 rowid) {
    SqliteStatement count = database.statement(
        QStringLiteral("SELECT count(*) FROM record WHERE rowid < ?"), ErrorNumber::DatabaseQuery);
    count.bind(1, rowid);
    count.step();
    return count.columnInt64(0);
}
