/*
 * Tests record sealing at three levels: the byte form CanonicalRow gives each column value, the
 * SHA-256 seal RecordSeal::of builds from a previous seal, a row id and those bytes, and what
 * RecordFileStore, SealCheck and SealChain do with a real file. The fixture opens a store on a
 * file taken from ShippedAppDir and writes records through it. Tests then change the file behind
 * the store's back with the sqlite3 command-line tool. They read the result through a fresh
 * read-only Database, usually after closing the store.
 */
#include "records/RecordSeal.h"
#include "TestFixtures.h"
#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/SqliteStatement.h"
#include "records/CanonicalRow.h"
#include "records/RecordFileStore.h"
#include "records/SealChain.h"
#include "records/SealCheck.h"
#include "settings/Defaults.h"
#include "support/ShippedAppDir.h"
#include "support/SqliteReadBack.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Turns raw bytes into lowercase hex so that expectations can be written as hex strings.
std::string hex(std::string_view bytes) {
    return QByteArray(bytes.data(), qsizetype(bytes.size())).toHex().toStdString();
}

// Runs one SQL script through the sqlite3 command-line tool; -bail stops the script at its first
// error, so any failing statement gives a nonzero exit, and the tool's stderr is printed with the
// failure. A failed ASSERT here returns only from this helper, and the calling test goes on.
void edit(const QString& path, const QString& sql) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path, sql});
    ASSERT_TRUE(shell.waitForFinished(30000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
}

} // namespace

// The canonical form written out by hand: a value keeps its storage class, and nothing of one
// value can be read as part of the next.
TEST(CanonicalRow, EachValueIsATagAndItsBytesInOneFixedForm) {
    // Each case adds one value to an empty row and names the exact hex that row must produce.
    struct Case {
        const char* name;
        void (*add)(CanonicalRow&);
        const char* bytes;
    };
    const Case cases[] = {
        {"NULL", [](CanonicalRow& row) { row.addNull(); }, "4e"},
        {"empty text", [](CanonicalRow& row) { row.addText(""); }, "5400000000"},
        {"integer 1", [](CanonicalRow& row) { row.addInteger(1); }, "490000000000000001"},
        {"integer -2", [](CanonicalRow& row) { row.addInteger(-2); }, "49fffffffffffffffe"},
        {"text 1", [](CanonicalRow& row) { row.addText("1"); }, "540000000131"},
        {"real 1.0", [](CanonicalRow& row) { row.addReal(1.0); }, "523ff0000000000000"},
        {"blob 1", [](CanonicalRow& row) { row.addBlob("1"); }, "420000000131"},
        {"text 电", [](CanonicalRow& row) { row.addText("\xe7\x94\xb5"); }, "5400000003e794b5"},
    };
    for (const Case& c : cases) {
        CanonicalRow row;
        c.add(row);
        EXPECT_EQ(hex(row.bytes()), c.bytes) << c.name;
    }
    // "a"+"bc" and "ab"+"c" concatenate to the same text, so differing bytes show that each
    // value's boundary is kept in the form.
    CanonicalRow split;
    split.addText("a");
    split.addText("bc");
    CanonicalRow joined;
    joined.addText("ab");
    joined.addText("c");
    EXPECT_NE(split.bytes(), joined.bytes());
}

TEST(RecordSeal, IsSha256OverThePreviousSealTheRowIdAndTheColumns) {
    // The reference from Python's hashlib: sha256(bytes(32) + (1).to_bytes(8, "big") + b"N").
    const RecordSeal::Seal first = RecordSeal::of({}, 1, "N");
    EXPECT_EQ(hex(RecordSeal::bytes(first)),
              "5d4919a95289f28204b0232f85cc00540a557e1a5567b9c2da503d2145f98729");
}

namespace {
// Gives each test a RecordFileStore opened on sealed.mdb, with the shipped record.mdb passed as
// its second file, and a station key kept in a temporary directory.
class SealedStore : public testing::Test {
protected:
    void SetUp() override {
        path = appDir.file(QStringLiteral("sealed.mdb"));
        ASSERT_TRUE(store.open(path, appDir.file(QStringLiteral("record.mdb"))));
    }

    // Opens a new read-only Database on each call, so the mark reflects everything written to the
    // file so far, including edits made through the sqlite3 tool.
    SealCheck::Mark markOf(qint64 rowid) const {
        Database database;
        database.open(path, Defaults::databasePassword(), Database::Access::ReadOnly);
        return SealCheck::markOf(database, rowid);
    }

    ShippedAppDir appDir;
    // Declared before store: members are built in declaration order, so the directory exists when
    // store's initializer asks it for the key path.
    QTemporaryDir keys;
    RecordFileStore store{keys.filePath(QStringLiteral("station.key"))};
    QString path;
};
} // namespace

// A record whose seal cannot be stored is not stored either, and the store goes on writing
// afterwards.
TEST_F(SealedStore, ARecordIsStoredOnlyWithItsSeal) {
    store.WriteRecord(atClock(finishedTest(), QStringLiteral("09:00:01")));
    // The trigger aborts every insert into record_seal, so the next write can get its record row
    // in but not its seal.
    edit(path, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON record_seal BEGIN "
                              "SELECT RAISE(ABORT, 'no seal'); END"));
    EXPECT_THROW(store.WriteRecord(atClock(finishedTest(), QStringLiteral("09:00:02"))), AppError);
    // The refused write left no record row behind: only the 09:00:01 record is there, and the
    // store's last key is still that record's.
    EXPECT_EQ(SqliteReadBack::records(path), 1);
    EXPECT_EQ(store.lastKey(), atClock(finishedTest(), QStringLiteral("09:00:01")).mainId);

    edit(path, QStringLiteral("DROP TRIGGER refuse"));
    // After the trigger is gone, the same store writes again, so the refused write left it usable;
    // record_seal then holds two rows, for the first and third records.
    store.WriteRecord(atClock(finishedTest(), QStringLiteral("09:00:03")));
    EXPECT_EQ(SqliteReadBack::lines(path, QStringLiteral("SELECT count(*) FROM record_seal")),
              QStringList{QStringLiteral("2")});
    store.close();
    Database database;
    database.open(path, Defaults::databasePassword(), Database::Access::ReadOnly);
    // With no row given, SealCheck::run checks the whole file; both stored records and their seals
    // must agree.
    EXPECT_TRUE(SealCheck::run(database, std::nullopt).intact());
}

TEST_F(SealedStore, EachShownRecordIsMarkedByWhetherItsSealHolds) {
    for (const char* clock : {"09:00:01", "09:00:02", "09:00:03"}) {
        store.WriteRecord(atClock(finishedTest(), QLatin1String(clock)));
    }
    store.close();
    // Checked before the edit, so a later Modified on row 2 comes only from the UPDATE.
    EXPECT_EQ(markOf(2), SealCheck::Mark::Verified);
    // One script both changes an already sealed row and adds row 4, which the store never sealed.
    edit(path, QStringLiteral("UPDATE record SET allpass = 1 WHERE rowid = 2; "
                              "INSERT INTO record (mainid) VALUES ('X')"));
    EXPECT_EQ(markOf(1), SealCheck::Mark::Verified);
    EXPECT_EQ(markOf(2), SealCheck::Mark::Modified);
    EXPECT_EQ(markOf(3), SealCheck::Mark::Verified) << "its neighbour's change is not its own";
    EXPECT_EQ(markOf(4), SealCheck::Mark::Modified) << "inserted after sealing began";

    // A file from recordFileWith holding one record and no seal for it.
    const QString older = appDir.recordFileWith(QStringLiteral("older.mdb"), {{}});
    Database database;
    database.open(older, Defaults::databasePassword(), Database::Access::ReadOnly);
    EXPECT_EQ(SealCheck::markOf(database, 1), SealCheck::Mark::Unsealed);
}

// A copy of a record that missed the link its store gave back reads the same link from the file
// later, signed by the file's newest head; a record stored before sealing began has none.
TEST_F(SealedStore, ARecordsLinkReadBackLaterIsTheOneItsStoreGave) {
    // Row 1 of this file predates sealing, so the three records written here become rows 2 to 4
    // and their links are the only ones SealChain can find.
    const QString older = appDir.recordFileWith(QStringLiteral("older.mdb"), {{}});
    RecordFileStore olderStore{keys.filePath(QStringLiteral("station.key"))};
    ASSERT_TRUE(olderStore.open(older, appDir.file(QStringLiteral("record.mdb"))));
    const SealLink first =
        olderStore.WriteRecord(atClock(finishedTest(), QStringLiteral("09:00:01")));
    const SealLink second =
        olderStore.WriteRecord(atClock(finishedTest(), QStringLiteral("09:00:02")));
    const SealLink third =
        olderStore.WriteRecord(atClock(finishedTest(), QStringLiteral("09:00:03")));
    olderStore.close();

    Database database;
    database.open(older, Defaults::databasePassword(), Database::Access::ReadOnly);
    EXPECT_FALSE(SealChain::linkOf(database, 1)) << "stored before sealing began";
    for (const SealLink& stored : {first, second, third}) {
        const std::optional<SealLink> read = SealChain::linkOf(database, stored.row);
        ASSERT_TRUE(read) << stored.row;
        EXPECT_EQ(read->chain, stored.chain);
        EXPECT_EQ(read->seq, stored.seq);
        EXPECT_EQ(read->previous, stored.previous);
        EXPECT_EQ(read->seal, stored.seal);
        // Every link read back carries the head the store gave with its third write, not the head
        // it had when the link was first returned.
        EXPECT_EQ(read->head.signedBytes(), third.head.signedBytes());
        EXPECT_EQ(read->head.signature, third.head.signature);
    }
    // Links chain: each seal's previous value is the seal of the record stored just before it.
    EXPECT_EQ(second.previous, first.seal);
}
