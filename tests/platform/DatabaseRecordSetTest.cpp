/*
 * Tests RecordSet as a cursor over one table of an open Database: looking up fields, moving
 * between rows, editing rows and counting them. Each test gets a fresh file in a temporary
 * directory from the fixture. Results are checked both through RecordSet and through plain sqlite3
 * connections that read the file directly. The cursor can stand at BOF before the first row and at
 * EOF after the last. A move from either end outward raises NoCurrentRecord, and leaving an edited
 * row stores the edit.
 */
#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/RecordSet.h"

#include "support/ErrorNumberOf.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {
const QString Password = QStringLiteral("secret");

// A small table of three rows a, b, c with a text, a number, a yes/no and a defaulted column.
class DatabaseRecordSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir.filePath(QStringLiteral("t.mdb"));
        Database::create(file, Password,
                         QStringLiteral("CREATE TABLE items (Name TEXT DEFAULT '', Amount INTEGER, "
                                        "Passed BOOLEAN DEFAULT 0, Note TEXT DEFAULT 'none');"
                                        "CREATE TABLE empty (Name TEXT);"
                                        "INSERT INTO items VALUES ('a', 1, 1, 'x'), "
                                        "('b', 2, 0, 'y'), ('c', 3, 1, 'z');"));
        database.open(file, Password);
    }

    // Reads the first column of the first row of sql through a separate plain sqlite3 connection,
    // so it sees only what has reached the file. It returns an empty string when no row comes
    // back.
    QString rawText(const QString& sql) const {
        sqlite3* raw = nullptr;
        sqlite3_open(file.toUtf8().constData(), &raw);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &stmt, nullptr);
        QString text;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
        return text;
    }

    // Walks every row from the first and joins their first columns, giving "abc" for the fixture's
    // table. On an empty table MoveFirst would raise NoCurrentRecord.
    static QString names(RecordSet& rows) {
        QString seen;
        for (rows.MoveFirst(); !rows.isEOF(); rows.MoveNext()) {
            seen += rows.Fields(0).toString();
        }
        return seen;
    }

    QTemporaryDir dir;
    QString file;
    Database database;
};

TEST_F(DatabaseRecordSetTest, MissingTableAndUnknownFieldsRaise) {
    EXPECT_EQ(errorOf([&] { RecordSet(database, QStringLiteral("nothere")); }),
              ErrorNumber::NoSuchTable);
    // Table names match without regard to case, as "ITEMS" shows, but a field needs its whole
    // name. Index 4 is one past the four columns.
    RecordSet rows(database, QStringLiteral("ITEMS"));
    EXPECT_EQ(errorOf([&] { rows.Fields(QStringLiteral("Nam")); }), ErrorNumber::NoSuchField);
    EXPECT_EQ(errorOf([&] { rows.Fields(-1); }), ErrorNumber::NoSuchField);
    EXPECT_EQ(errorOf([&] { rows.Fields(4); }), ErrorNumber::NoSuchField);
    EXPECT_EQ(errorOf([&] { rows.setField(QStringLiteral("x"), 1); }), ErrorNumber::NoSuchField);
}

TEST_F(DatabaseRecordSetTest, FieldsByNameInAnyCaseAndByPosition) {
    RecordSet rows(database, QStringLiteral("items"));
    ASSERT_EQ(rows.fieldCount(), 4);
    for (const char* name : {"Name", "name", "NAME", "nAmE"}) {
        EXPECT_EQ(rows.Fields(QString::fromLatin1(name)), QVariant(QStringLiteral("a"))) << name;
    }
    EXPECT_EQ(rows.Fields(1).toInt(), 1);
    // A BOOLEAN column comes back as a Qt bool, not as an integer.
    EXPECT_EQ(rows.Fields(QStringLiteral("passed")).typeId(), QMetaType::Bool);
    EXPECT_TRUE(rows.Fields(2).toBool());
    EXPECT_EQ(rows.fieldName(3), QStringLiteral("Note"));
}

TEST_F(DatabaseRecordSetTest, NavigationAtBothEnds) {
    RecordSet rows(database, QStringLiteral("items"));
    EXPECT_EQ(rows.RecordCount(), 3);
    EXPECT_FALSE(rows.isBOF());
    EXPECT_EQ(rows.Fields(0).toString(), QStringLiteral("a"));

    // Moving back from the first row lands on BOF, which is not EOF. At BOF no field can be read
    // and a further MovePrevious raises, while MoveNext returns to the first row.
    rows.MovePrevious();
    EXPECT_TRUE(rows.isBOF());
    EXPECT_FALSE(rows.isEOF());
    EXPECT_EQ(errorOf([&] { rows.Fields(0); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rows.MovePrevious(); }), ErrorNumber::NoCurrentRecord);
    rows.MoveNext();
    EXPECT_EQ(rows.Fields(0).toString(), QStringLiteral("a"));

    rows.MoveLast();
    EXPECT_EQ(rows.Fields(0).toString(), QStringLiteral("c"));
    rows.MoveNext();
    EXPECT_TRUE(rows.isEOF());
    EXPECT_EQ(errorOf([&] { rows.MoveNext(); }), ErrorNumber::NoCurrentRecord);
    rows.MovePrevious();
    EXPECT_EQ(rows.Fields(0).toString(), QStringLiteral("c"));

    rows.MoveFirst();
    // Move counts from the current row: from a at index 0, Move(2) reaches c, then Move(-1) gives
    // b and Move(0) stays on b.
    rows.Move(2);
    EXPECT_EQ(rows.Fields(0).toString(), QStringLiteral("c"));
    rows.Move(-1);
    EXPECT_EQ(rows.Fields(0).toString(), QStringLiteral("b"));
    rows.Move(0);
    EXPECT_EQ(rows.Fields(0).toString(), QStringLiteral("b"));
    // Overshooting stops at an end instead of raising. From b, Move(5) lands on EOF, which counts
    // as index 3, so Move(-3) reaches a; Move(-7) lands on BOF.
    rows.Move(5);
    EXPECT_TRUE(rows.isEOF());
    rows.Move(-3);
    EXPECT_EQ(rows.Fields(0).toString(), QStringLiteral("a"));
    rows.Move(-7);
    EXPECT_TRUE(rows.isBOF());
}

TEST_F(DatabaseRecordSetTest, EmptyTableIsAtBothEndsUntilARowIsAdded) {
    RecordSet rows(database, QStringLiteral("empty"));
    EXPECT_EQ(rows.RecordCount(), 0);
    // An empty table is at BOF and EOF at once and every move raises, yet AddNew still works and
    // the stored row becomes current.
    EXPECT_TRUE(rows.isBOF());
    EXPECT_TRUE(rows.isEOF());
    EXPECT_EQ(errorOf([&] { rows.MoveFirst(); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rows.MoveLast(); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rows.MoveNext(); }), ErrorNumber::NoCurrentRecord);

    rows.AddNew();
    rows.setField(0, QStringLiteral("only"));
    rows.Update();
    EXPECT_EQ(rows.RecordCount(), 1);
    EXPECT_FALSE(rows.isBOF() || rows.isEOF());
    EXPECT_EQ(rows.Fields(0).toString(), QStringLiteral("only"));
}

TEST_F(DatabaseRecordSetTest, AddNewUpdateAndDeleteKeepTheCountAndTheFile) {
    {
        RecordSet rows(database, QStringLiteral("items"));
        rows.AddNew();
        rows.setField(QStringLiteral("NAME"), QStringLiteral("d"));
        rows.setField(1, 4);
        EXPECT_EQ(rows.Fields(0).toString(), QStringLiteral("d"));
        // Update stores the new row and leaves it current, so the columns it did not set read back
        // with their defaults: Note is 'none' and Passed is 0.
        rows.Update();
        EXPECT_EQ(rows.RecordCount(), 4);
        EXPECT_EQ(rows.Fields(QStringLiteral("Note")).toString(), QStringLiteral("none"));
        EXPECT_FALSE(rows.Fields(QStringLiteral("Passed")).toBool());

        rows.MoveFirst();
        rows.setField(QStringLiteral("amount"), 10);
        rows.setField(QStringLiteral("passed"), false);
        rows.Update();
        EXPECT_EQ(rows.Fields(1).toInt(), 10);

        // MoveNext reaches b. After Delete no row is current until the next move, which lands on
        // c.
        rows.MoveNext();
        rows.Delete();
        EXPECT_EQ(rows.RecordCount(), 3);
        EXPECT_EQ(errorOf([&] { rows.Fields(0); }), ErrorNumber::NoCurrentRecord);
        EXPECT_EQ(errorOf([&] { rows.Delete(); }), ErrorNumber::NoCurrentRecord);
        rows.MoveNext();
        EXPECT_EQ(rows.Fields(0).toString(), QStringLiteral("c"));
    }
    // Closing and reopening shows the edits reached the file: a has Amount 10 and Passed false, b
    // is gone and d is added, three rows in all as the raw count confirms.
    database.close();
    database.open(file, Password);
    RecordSet reopened(database, QStringLiteral("items"));
    EXPECT_EQ(reopened.RecordCount(), 3);
    EXPECT_EQ(names(reopened), QStringLiteral("acd"));
    reopened.MoveFirst();
    EXPECT_EQ(reopened.Fields(1).toInt(), 10);
    EXPECT_FALSE(reopened.Fields(2).toBool());
    EXPECT_EQ(rawText(QStringLiteral("SELECT count(*) FROM items")), QStringLiteral("3"));
}

TEST_F(DatabaseRecordSetTest, EmptyTextIsStoredAsText) {
    RecordSet rows(database, QStringLiteral("items"));
    rows.AddNew();
    // A null QString and an empty one are both stored as empty text rather than SQL NULL.
    rows.setField(0, QString());
    rows.setField(3, QStringLiteral(""));
    rows.Update();
    EXPECT_EQ(rows.Fields(0).typeId(), QMetaType::QString);
    EXPECT_EQ(rawText(QStringLiteral("SELECT typeof(Name) || typeof(Note) FROM items "
                                     "ORDER BY rowid DESC LIMIT 1")),
              QStringLiteral("texttext"));
}

TEST_F(DatabaseRecordSetTest, MovingStoresPendingChanges) {
    RecordSet rows(database, QStringLiteral("items"));
    rows.setField(0, QStringLiteral("A"));
    // The edit to a is stored by MoveNext without any Update. The AddNew row e is then stored by
    // MoveFirst, giving four rows named "Abce".
    rows.MoveNext();
    rows.AddNew();
    rows.setField(0, QStringLiteral("e"));
    rows.MoveFirst();
    EXPECT_EQ(rows.RecordCount(), 4);
    EXPECT_EQ(names(rows), QStringLiteral("Abce"));
    rows.AddNew();
    rows.setField(0, QStringLiteral("f"));
    // The pending AddNew row f is stored by MoveNext, which then stands at EOF with five rows.
    rows.MoveNext();
    EXPECT_TRUE(rows.isEOF());
    EXPECT_EQ(rows.RecordCount(), 5);
}

TEST_F(DatabaseRecordSetTest, FailedStoreIsReportedAndDropped) {
    Database other;
    other.open(file, Password);
    // Two connections share one file. When theirs deletes the first row, the pending edit that
    // mine holds for that row has nothing left to store.
    RecordSet mine(database, QStringLiteral("items"));
    RecordSet theirs(other, QStringLiteral("items"));
    theirs.Delete();
    mine.setField(0, QStringLiteral("gone"));
    EXPECT_EQ(errorOf([&] { mine.Update(); }), ErrorNumber::NoCurrentRecord);
    // The failed edit is dropped rather than kept pending, so the following AddNew and Update go
    // through.
    mine.AddNew();
    mine.setField(0, QStringLiteral("f"));
    mine.Update();
    EXPECT_EQ(mine.Fields(0).toString(), QStringLiteral("f"));
}

TEST_F(DatabaseRecordSetTest, ClosedConnectionIsAnErrorNotACrash) {
    RecordSet rows(database, QStringLiteral("items"));
    database.close();
    // A RecordSet that outlives the close of its connection raises DatabaseQuery on its next move,
    // and so does building a new one on the closed connection.
    EXPECT_EQ(errorOf([&] { rows.MoveNext(); }), ErrorNumber::DatabaseQuery);
    EXPECT_EQ(errorOf([&] { RecordSet(database, QStringLiteral("items")); }),
              ErrorNumber::DatabaseQuery);
}

TEST_F(DatabaseRecordSetTest, CountsAndPositionsPast32767Rows) {
    sqlite3* raw = nullptr;
    sqlite3_open(file.toUtf8().constData(), &raw);
    // Inserts Amount 4 through 40000 straight into the file, which is 39997 rows. With the three
    // fixture rows the count is 40000, above 32767, and Move(39999) from the first row reaches the
    // last, whose Amount is 40000.
    sqlite3_exec(raw,
                 "WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                 "INSERT INTO items (Name, Amount) SELECT 'r', i FROM n",
                 nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    RecordSet rows(database, QStringLiteral("items"));
    EXPECT_EQ(rows.RecordCount(), 40000);
    rows.Move(39999);
    EXPECT_EQ(rows.Fields(1).toInt(), 40000);
}

TEST_F(DatabaseRecordSetTest, FileWithoutRowCountsIsCountedExactly) {
    const QString plain = dir.filePath(QStringLiteral("plain.mdb"));
    Database::create(plain, Password, QStringLiteral("CREATE TABLE x (a TEXT);"));
    sqlite3* raw = nullptr;
    sqlite3_open(plain.toUtf8().constData(), &raw);
    // Drops the row_counts table and the two counting triggers on x, then adds two rows, so the
    // expected count of 2 can only come from counting the table itself.
    sqlite3_exec(raw,
                 "DROP TRIGGER x_counted_insert; DROP TRIGGER x_counted_delete; "
                 "DROP TABLE row_counts; INSERT INTO x VALUES ('1'), ('2');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    Database other;
    other.open(plain, Password);
    RecordSet rows(other, QStringLiteral("x"));
    EXPECT_EQ(rows.RecordCount(), 2);
}
} // namespace
