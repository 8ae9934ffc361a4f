/*
 * Checks RecordFileSource against a database seeded with thirteen awkward records. Each test opens
 * a source on a file, turns a QueryForm's conditions into a find, and reads the found records by
 * position. The Form builder fills a form the way the operator would, and found collects the keys
 * of every hit in order, so each case compares one list. Other tests cover failed opens and the
 * errors they raise, a file held by another connection, reading after a reopen, read-only files,
 * and the seal mark that each read record carries.
 */
#include "query/RecordFileSource.h"
#include "RecordFile.h"
#include "common/AppError.h"
#include "platform/Database.h"
#include "query/QueryForm.h"
#include "records/RecordFileStore.h"
#include "settings/Defaults.h"
#include "support/BuiltFiles.h"
#include "support/ErrorNumberOf.h"
#include "support/WithoutPermissionOverride.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The ticked boxes of the query window, written the way the operator fills them in.
struct Form {
    QueryForm form;

    // Box numbers follow the window: 1 is the name, 2 the type, 3 the product number, 4 the
    // barcode and 5 the first date. Each call returns the builder so that ticks can chain.
    Form& tick(int box, const QString& text) {
        form.Check[static_cast<size_t>(box)] = true;
        form.TXT[static_cast<size_t>(box)] = text;
        return *this;
    }
    // The last date lives in TXT[6], beside box 5 that holds the first, so a range ticks only box
    // 5. Check[6] belongs to the verdict instead.
    Form& dates(const QString& first, const QString& last) {
        form.TXT[6] = last;
        return tick(5, first);
    }
    // passEntry is the verdict list's index: 0 finds failed tests, while 1 and -1 both find passed
    // ones.
    Form& verdict(int entry) {
        form.Check[6] = true;
        form.passEntry = entry;
        return *this;
    }
};

const QString kLong = QString(10000, QLatin1Char('X'));

// Texts chosen so that a pasted, unescaped or wildcard-matching query would find more.
const QList<RecordFile::Record> kRecords = {
    {"1", "电饭煲A", "CFXB40", "007", "BC1", "20120305", true},
    {"2", "电饭煲B", "CFXB50", "008", "BC2", "20120315", false},
    {"3", "电水壶", "A1", "007", "O'Brien", "20120316", true},
    {"4", "100%_dry", "a1", "009", "x' OR '1'='1", "20120401", false},
    {"5", "100xydry", "A1", "010", "%", "20120331", true},
    {"6", "", "A1%", "011", "_", "20120229", true},
    {"7", "O'Brien -- /* */", "A_", "012", "BC1 ", "2012030", false},
    {"8", kLong, "B1", "013", kLong, "20120305", true},
    {"9", QStringLiteral("\uFFFD"), "B2", "014", QStringLiteral("\uFFFD"), "20120305", true},
    {"10", "Z" + QString::fromUcs4(U"\U0010FFFF"), "B3", "015", "bc1", "20120305", true},
    {"11", "[abc", "B4", "016", "BC11", "20120305", true},
    {"12", QString(QChar(0xD7FF)), "B5", "017", "", "20120305", true},
    {"13", QString(QChar(0xE000)) + "x", "B6", "018", "--", "20120305", true},
};

class RecordFileSourceTest : public testing::Test {
protected:
    // The fixture is built anew for each test, so every test starts from a fresh file holding the
    // thirteen records above, stored in key order 1 to 13.
    void SetUp() override { file.add(kRecords); }

    // The keys of every found record, in the order found.
    static QStringList keysOf(FoundRecords& found) {
        QStringList keys;
        // Positions are zero-based and run up to count minus one.
        for (qint64 i = 0; i < found.count(); ++i) {
            keys.append(found.read(i).mainId);
        }
        return keys;
    }

    QStringList found(const QueryForm& form) {
        // Each call opens its own source, so the cases share no open file or earlier result.
        RecordFileSource source(Defaults::databasePassword());
        source.open(file.path());
        std::unique_ptr<FoundRecords> records = source.find(form.conditions());
        return keysOf(*records);
    }

    RecordFile file;
};

struct QueryCase {
    const char* name;
    QueryForm form;
    QStringList keys;
};

} // namespace

TEST_F(RecordFileSourceTest, EachConditionFindsWhatItLiterallySays) {
    const QString lone = QString(QChar(0xD800));
    // Record texts hold quotes, percent signs, underscores and comment markers, so each expected
    // list shows that conditions match literally. The name is a case-sensitive prefix and the
    // other text fields match whole, so BC1 misses BC1 with a trailing blank, bc1 and BC11. Dates
    // compare as text, so the range 20120229 to 20120301 finds key 7, whose seven-digit 2012030
    // sorts between the two ends.
    const QueryCase cases[] = {
        {"product name is a prefix", Form().tick(1, "电饭煲").form, {"1", "2"}},
        {"empty product name finds every name",
         Form().tick(1, "").form,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}},
        {"percent and underscore in a name are themselves", Form().tick(1, "100%_").form, {"4"}},
        {"apostrophe and comment markers in a name", Form().tick(1, "O'Brien -- /*").form, {"7"}},
        {"name prefix is case-sensitive", Form().tick(1, "o'brien").form, {}},
        {"name prefix stops before the next character", Form().tick(1, "Z").form, {"10"}},
        {"name prefix ending in the highest character",
         Form().tick(1, "Z" + QString::fromUcs4(U"\U0010FFFF")).form,
         {"10"}},
        {"name prefix next to the surrogate range",
         Form().tick(1, QString(QChar(0xD7FF))).form,
         {"12"}},
        {"a whole 10,000-character name", Form().tick(1, kLong).form, {"8"}},
        {"one character more than any name", Form().tick(1, kLong + "X").form, {}},
        {"product type matches whole", Form().tick(2, "A1").form, {"3", "5"}},
        {"percent in a type is itself", Form().tick(2, "A1%").form, {"6"}},
        {"underscore in a type is itself", Form().tick(2, "A_").form, {"7"}},
        {"product number", Form().tick(3, "007").form, {"1", "3"}},
        {"barcode with an apostrophe", Form().tick(4, "O'Brien").form, {"3"}},
        {"barcode that would rewrite a pasted query", Form().tick(4, "x' OR '1'='1").form, {"4"}},
        {"barcode percent", Form().tick(4, "%").form, {"5"}},
        {"barcode underscore", Form().tick(4, "_").form, {"6"}},
        {"barcode comment marker", Form().tick(4, "--").form, {"13"}},
        {"barcode keeps its trailing blank", Form().tick(4, "BC1").form, {"1"}},
        {"empty barcode", Form().tick(4, "").form, {"12"}},
        {"a 10,000-character barcode", Form().tick(4, kLong).form, {"8"}},
        {"a lone surrogate is no replacement character", Form().tick(4, lone).form, {}},
        {"a lone surrogate in a name prefix", Form().tick(1, lone).form, {}},
        {"one day", Form().tick(5, "20120305").form, {"1", "8", "9", "10", "11", "12", "13"}},
        {"date range includes both ends",
         Form().dates("20120305", "20120316").form,
         {"1", "2", "3", "8", "9", "10", "11", "12", "13"}},
        {"date range compares the texts", Form().dates("20120229", "20120301").form, {"6", "7"}},
        {"a seven-digit date sorts as text", Form().dates("2012030", "20120304").form, {"7"}},
        {"不合格 finds failed tests", Form().verdict(0).form, {"2", "4", "7"}},
        {"合  格 finds passed tests",
         Form().verdict(1).form,
         {"1", "3", "5", "6", "8", "9", "10", "11", "12", "13"}},
        {"no verdict selected counts as passed",
         Form().verdict(-1).form,
         {"1", "3", "5", "6", "8", "9", "10", "11", "12", "13"}},
        {"all conditions together",
         Form()
             .tick(1, "电")
             .tick(2, "CFXB50")
             .tick(3, "008")
             .tick(4, "BC2")
             .dates("20120301", "20120331")
             .verdict(0)
             .form,
         {"2"}},
        {"conditions narrow each other", Form().tick(2, "A1").tick(3, "007").form, {"3"}},
        {"type and verdict", Form().tick(2, "A1").verdict(0).form, {}},
        {"name and date", Form().tick(1, "电").tick(5, "20120316").form, {"3"}},
    };
    // The case name goes with a failure, so it tells which of the many cases differed.
    for (const QueryCase& c : cases) {
        EXPECT_EQ(found(c.form), c.keys) << c.name;
    }
}

// The dates as the record display shows them and as operators type them find the same days as
// the stored eight digits; other texts stay as typed.
TEST_F(RecordFileSourceTest, TypedDateFormsFindTheDaysTheyName) {
    // The keys of the records stored with the date 20120305.
    const QStringList day = {"1", "8", "9", "10", "11", "12", "13"};
    // A typed date needs one separator used throughout and at most two digits for the month and
    // the day. 2012-3-5 still names the fifth of March, while 2012-03/05 and 2012-003-05 are kept
    // as typed and find nothing.
    const QueryCase cases[] = {
        {"dashes", Form().tick(5, "2012-03-05").form, day},
        {"slashes", Form().tick(5, "2012/03/05").form, day},
        {"dots", Form().tick(5, "2012.03.05").form, day},
        {"no leading zeros", Form().tick(5, "2012-3-5").form, day},
        {"a range in two forms",
         Form().dates("2012/03/05", "2012-03-16").form,
         {"1", "2", "3", "8", "9", "10", "11", "12", "13"}},
        {"mixed separators are not a date", Form().tick(5, "2012-03/05").form, {}},
        {"a three-digit month is not a date", Form().tick(5, "2012-003-05").form, {}},
    };
    for (const QueryCase& c : cases) {
        EXPECT_EQ(found(c.form), c.keys) << c.name;
    }
}

TEST_F(RecordFileSourceTest, EveryRecordIsWalkedInStoredOrderWithoutAList) {
    RecordFileSource source(Defaults::databasePassword());
    source.open(file.path());
    // Empty conditions find all thirteen records.
    std::unique_ptr<FoundRecords> all = source.find({});
    ASSERT_EQ(all->count(), kRecords.size());
    // The reads jump back and forth to show that any position can be read in any order. Positions
    // outside 0 to count minus one raise NoCurrentRecord.
    EXPECT_EQ(all->read(12).mainId, QStringLiteral("13"));
    EXPECT_EQ(all->read(3).mainId, QStringLiteral("4"));
    EXPECT_EQ(all->read(4).mainId, QStringLiteral("5"));
    EXPECT_EQ(all->read(0).mainId, QStringLiteral("1"));
    EXPECT_EQ(errorOf([&] { all->read(13); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { all->read(-1); }), ErrorNumber::NoCurrentRecord);
}

// The record as the end of a test stored it, read back by position and by name.
TEST_F(RecordFileSourceTest, AStoredTestReadsBackWithEveryShownValue) {
    // The record is written through RecordWriter, as a finished test is stored, with barcode BC-77
    // so that a barcode condition finds only it.
    file.write(finishedTest(QStringLiteral("BC-77")));
    RecordFileSource source(Defaults::databasePassword());
    source.open(file.path());
    std::unique_ptr<FoundRecords> found = source.find(Form().tick(4, "BC-77").form.conditions());
    ASSERT_EQ(found->count(), 1);
    const TestRecord record = found->read(0);
    // The key joins A01, 20120305, the time 090507 without its colons, and P100.
    EXPECT_EQ(record.mainId, QStringLiteral("A0120120305090507P100"));
    EXPECT_EQ(record.corporation, QStringLiteral("华南电器"));
    EXPECT_EQ(record.corporationNo, QStringLiteral("A01"));
    EXPECT_EQ(record.testDate, QStringLiteral("20120305"));
    EXPECT_EQ(record.testTime, QStringLiteral("09:05:07"));
    EXPECT_EQ(record.productName, QStringLiteral("电饭煲"));
    EXPECT_EQ(record.productType, QStringLiteral("CFXB40"));
    EXPECT_EQ(record.productNo, QStringLiteral("P100"));
    EXPECT_EQ(record.productBarcode, QStringLiteral("BC-77"));
    EXPECT_EQ(record.testName, QStringLiteral("张三"));
    EXPECT_EQ(record.lineNo, QStringLiteral("L3"));
    const TestRecord::Item& ground = record.items[0];
    EXPECT_EQ(ground.kind, 1);
    EXPECT_EQ(ground.output, QStringLiteral("25A"));
    EXPECT_EQ(ground.measured, QStringLiteral("85mΩ"));
    EXPECT_TRUE(ground.passed);
    EXPECT_EQ(ground.time, QStringLiteral("3s"));
    EXPECT_EQ(ground.first, QStringLiteral("100mΩ"));
    EXPECT_EQ(ground.second, QStringLiteral("25A"));
    EXPECT_EQ(ground.third, QStringLiteral("9"));
    EXPECT_EQ(record.items[1].kind, 0);
    EXPECT_EQ(record.items[2].kind, 3);
    EXPECT_FALSE(record.items[2].passed);
    EXPECT_EQ(record.items[2].third, QStringLiteral("0.5mA"));
}

TEST_F(RecordFileSourceTest, FilesThatAreNoRecordDatabaseRaiseTheirOwnErrors) {
    // Writes raw bytes to a file beside the record file and returns that file's path. The QFile
    // goes out of scope when the lambda returns.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile out(file.sibling(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file.sibling(name);
    };
    const QString other = file.sibling(QStringLiteral("other.mdb"));
    // A database with a table named record, but made with another password, so the password is the
    // only mismatch.
    Database::create(other, QStringLiteral("another password"),
                     QStringLiteral("CREATE TABLE record (a TEXT);"));
    const QString noTable = file.sibling(QStringLiteral("notable.mdb"));
    // This one has the right password, but its table is named records rather than record.
    Database::create(noTable, Defaults::databasePassword(),
                     QStringLiteral("CREATE TABLE records (a TEXT);"));
    const QString pending = file.sibling(QStringLiteral("sendtmp.mdb"));
    // The shipped pending-queue file has a record table with fewer columns, so opening it reports
    // a missing field.
    QFile::copy(BuiltFiles::shipped(QStringLiteral("sendtmp.mdb")), pending);

    struct Case {
        const char* name;
        QString path;
        int error;
    };
    const Case cases[] = {
        {"missing", file.sibling(QStringLiteral("none.mdb")), ErrorNumber::FileNotFound},
        {"empty", write(QStringLiteral("empty.mdb"), {}), ErrorNumber::NotADatabase},
        {"not SQLite", write(QStringLiteral("text.mdb"), "Standard Jet DB\n"),
         ErrorNumber::NotADatabase},
        {"another password", other, ErrorNumber::WrongPassword},
        {"no table record", noTable, ErrorNumber::NoSuchTable},
        {"the pending queue's shorter table", pending, ErrorNumber::NoSuchField},
    };
    // After any failed open, the source stays closed, and a find on it raises DatabaseQuery
    // instead of reading anything.
    for (const Case& c : cases) {
        RecordFileSource source(Defaults::databasePassword());
        EXPECT_EQ(errorOf([&] { source.open(c.path); }), c.error) << c.name;
        EXPECT_FALSE(source.isOpen()) << c.name;
        EXPECT_EQ(errorOf([&] { source.find({}); }), ErrorNumber::DatabaseQuery) << c.name;
    }
}

TEST_F(RecordFileSourceTest, AFileLockedByAnotherProgramIsReportedAsLocked) {
    sqlite3* other = nullptr;
    // A second connection, outside the program, holds the file. DELETE journal mode lets its
    // exclusive transaction block other connections, which it would not do on a WAL file.
    ASSERT_EQ(sqlite3_open(file.path().toUtf8().constData(), &other), SQLITE_OK);
    sqlite3_exec(other, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    RecordFileSource source(Defaults::databasePassword());
    EXPECT_EQ(errorOf([&] { source.open(file.path()); }), ErrorNumber::FileLocked);
    // Once the transaction is rolled back and the connection closed, the same source opens the
    // file; errorOf gives 0 when nothing was raised.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(errorOf([&] { source.open(file.path()); }), 0);
}

// Records found before stay readable when the source is reopened, on another file or in vain.
TEST_F(RecordFileSourceTest, FoundRecordsOutliveTheirSourcesNextOpen) {
    RecordFileSource source(Defaults::databasePassword());
    source.open(file.path());
    // Product number 007 finds keys 1 and 3.
    std::unique_ptr<FoundRecords> found = source.find(Form().tick(3, "007").form.conditions());
    // A failed open on a missing file must not take the earlier result with it.
    EXPECT_NE(errorOf([&] { source.open(file.sibling(QStringLiteral("none.mdb"))); }), 0);
    EXPECT_EQ(found->read(1).mainId, QStringLiteral("3"));
}

TEST_F(RecordFileSourceTest, AReadOnlyFileIsQueriedAndLeftUnchanged) {
    // The file's bytes before the query, kept to compare with after it.
    const QByteArray before = [&] {
        QFile in(file.path());
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }();
    QFile::setPermissions(file.path(), QFile::ReadOwner | QFile::ReadUser);
    {
        WithoutPermissionOverride asUser;
        // If this process can still open the file for writing, the check would show nothing, so
        // the test is skipped.
        if (QFile(file.path()).open(QIODevice::ReadWrite)) {
            GTEST_SKIP() << "this process can write read-only files";
        }
        EXPECT_EQ(found(Form().tick(4, "BC2").form), QStringList{"2"});
    }
    // Once the block has ended, the file must still hold exactly the bytes it had before the
    // query.
    QFile in(file.path());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), before);
}

// A record read from a file says whether its seal holds, whether it was walked to or found by a
// condition; records of a program that did not seal say they carry none.
TEST_F(RecordFileSourceTest, EachRecordReadSaysWhetherItsSealHolds) {
    // A separate folder holds the station key, apart from the record file's folder.
    QTemporaryDir keys;
    const QString sealed = file.sibling(QStringLiteral("sealed.mdb"));
    {
        // The store seals each record it writes with the station key file. Leaving the block ends
        // the store before sqlite3 edits the file.
        RecordFileStore store(keys.filePath(QStringLiteral("station.key")));
        ASSERT_TRUE(store.open(sealed, BuiltFiles::shipped(QStringLiteral("record.mdb"))));
        for (const char* barcode : {"S1", "S2", "S3"}) {
            store.WriteRecord(finishedTest(QLatin1String(barcode)));
        }
    }
    QProcess shell;
    // The sqlite3 shell sets S2's allpass directly, without a new seal, so that row no longer
    // matches its seal. The test needs sqlite3 on the path and waits up to 30 seconds for it.
    shell.start(
        QStringLiteral("sqlite3"),
        {sealed, QStringLiteral("UPDATE record SET allpass = 1 WHERE productbarcode = 'S2'")});
    ASSERT_TRUE(shell.waitForFinished(30000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();

    RecordFileSource source(Defaults::databasePassword());
    source.open(sealed);
    std::unique_ptr<FoundRecords> all = source.find(QueryForm().conditions());
    ASSERT_EQ(all->count(), 3);
    // The records are stored in the order S1, S2, S3, and only the edited S2 reads 被修改.
    EXPECT_EQ(all->read(0).sealMark, QStringLiteral("已验证"));
    EXPECT_EQ(all->read(1).sealMark, QStringLiteral("被修改"));
    EXPECT_EQ(all->read(2).sealMark, QStringLiteral("已验证"));
    std::unique_ptr<FoundRecords> one = source.find(Form().tick(4, "S2").form.conditions());
    ASSERT_EQ(one->count(), 1);
    EXPECT_EQ(one->read(0).sealMark, QStringLiteral("被修改"));

    // Records written by the plain RecordFile carry no seal, so they read 无校验.
    source.open(file.path());
    EXPECT_EQ(source.find(QueryForm().conditions())->read(0).sealMark, QStringLiteral("无校验"));
}
