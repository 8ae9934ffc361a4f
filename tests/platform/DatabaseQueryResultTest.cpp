/*
 * Tests QueryResult, a filtered view of one table read through a Database. Each condition's ?
 * placeholders take values by binding, so quotes, LIKE wildcards and SQL text inside values are
 * matched as plain text. Navigation mirrors a record set, with NoCurrentRecord raised at BOF, EOF
 * or on a row deleted after the query. Bad tables, columns and placeholder counts raise when the
 * result is built. Each test gets a fresh database in a temporary directory.
 */
#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/QueryResult.h"
#include "platform/RecordSet.h"

#include "support/ErrorNumberOf.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {
const QString Password = QStringLiteral("secret");

class DatabaseQueryResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Four rows in insert order; their names hold a quote, a percent sign and an underscore,
        // so literal matching of those characters can be checked.
        const QString file = dir.filePath(QStringLiteral("r.mdb"));
        Database::create(file, Password,
                         QStringLiteral("CREATE TABLE record (ProductName TEXT, testdate TEXT, "
                                        "allpass BOOLEAN);"
                                        "INSERT INTO record VALUES ('O''Brien kettle', "
                                        "'20240102', 1), ('Oven', '20240103', 0), "
                                        "('O''Brien fan', '20240105', 0), ('100%_dry', "
                                        "'20240107', 1);"));
        database.open(file, Password);
    }

    // Reads from the current row to EOF, joining product names with '|', and so consumes the
    // result; the lower-case field name still finds ProductName.
    QString names(QueryResult& result) {
        QString seen;
        for (; !result.isEOF(); result.MoveNext()) {
            seen += result.Fields(QStringLiteral("productname")).toString() + QLatin1Char('|');
        }
        return seen;
    }

    QTemporaryDir dir;
    Database database;
};

TEST_F(DatabaseQueryResultTest, BoundValuesAreOnlyValues) {
    struct Case {
        QString condition;
        QVariantList values;
        QString found;
    };
    // The second and third LIKE cases show the escapes at work: "O'%" finds both names starting
    // with a quote-bearing prefix, while "100\%\_%" treats % and _ literally and finds one row. A
    // value shaped like an OR clause finds nothing.
    const Case cases[] = {
        {QString(), {}, QStringLiteral("O'Brien kettle|Oven|O'Brien fan|100%_dry|")},
        {QStringLiteral("ProductName = ?"),
         {QStringLiteral("O'Brien fan")},
         QStringLiteral("O'Brien fan|")},
        {QStringLiteral("ProductName LIKE ? ESCAPE '\\'"),
         {QStringLiteral("O'%")},
         QStringLiteral("O'Brien kettle|O'Brien fan|")},
        {QStringLiteral("ProductName LIKE ? ESCAPE '\\'"),
         {QStringLiteral("100\\%\\_%")},
         QStringLiteral("100%_dry|")},
        {QStringLiteral("ProductName = ?"), {QStringLiteral("x' OR '1'='1")}, QString()},
        {QStringLiteral("testdate >= ? AND testdate <= ? AND AllPass = ?"),
         {QStringLiteral("20240103"), QStringLiteral("20240107"), false},
         QStringLiteral("Oven|O'Brien fan|")},
    };
    for (const Case& c : cases) {
        QueryResult result(database, QStringLiteral("record"), c.condition, c.values);
        EXPECT_EQ(names(result), c.found) << c.condition.toStdString();
    }
}

TEST_F(DatabaseQueryResultTest, NavigatesLikeARecordSet) {
    // The table name matches in any case, and two rows have allpass true: the first and the last
    // inserted.
    QueryResult result(database, QStringLiteral("Record"), QStringLiteral("allpass = ?"), {true});
    EXPECT_EQ(result.RecordCount(), 2);
    EXPECT_EQ(result.fieldCount(), 3);
    EXPECT_EQ(result.Fields(2).typeId(), QMetaType::Bool);
    // Moving before the first row reaches BOF; another move or a field read there raises, as does
    // moving past EOF.
    result.MovePrevious();
    EXPECT_TRUE(result.isBOF());
    EXPECT_EQ(errorOf([&] { result.MovePrevious(); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { result.Fields(0); }), ErrorNumber::NoCurrentRecord);
    result.MoveLast();
    EXPECT_EQ(result.Fields(QStringLiteral("PRODUCTNAME")).toString(), QStringLiteral("100%_dry"));
    result.MoveNext();
    EXPECT_TRUE(result.isEOF());
    EXPECT_EQ(errorOf([&] { result.MoveNext(); }), ErrorNumber::NoCurrentRecord);
    // From EOF, one past the last of the two rows, Move(-2) lands on the first row.
    result.Move(-2);
    EXPECT_EQ(result.Fields(0).toString(), QStringLiteral("O'Brien kettle"));
    EXPECT_EQ(errorOf([&] { result.Fields(QStringLiteral("nope")); }), ErrorNumber::NoSuchField);
}

TEST_F(DatabaseQueryResultTest, EmptyResultHasNoFirstRecord) {
    QueryResult result(database, QStringLiteral("record"), QStringLiteral("testdate = ?"),
                       {QStringLiteral("19990101")});
    EXPECT_EQ(result.RecordCount(), 0);
    // With no rows, BOF and EOF hold together and MoveFirst raises.
    EXPECT_TRUE(result.isBOF() && result.isEOF());
    EXPECT_EQ(errorOf([&] { result.MoveFirst(); }), ErrorNumber::NoCurrentRecord);
}

TEST_F(DatabaseQueryResultTest, BadQueriesRaiseAndChangeNothing) {
    struct Case {
        QString table;
        QString condition;
        QVariantList values;
        int error;
    };
    // Each construction raises: an unknown table, an unknown column, a placeholder without a
    // value, or a condition that closes a parenthesis and appends a DELETE. The final count of 4
    // shows that none of them removed a row.
    const Case cases[] = {
        {QStringLiteral("nothere"), QString(), {}, ErrorNumber::NoSuchTable},
        {QStringLiteral("record"), QStringLiteral("nocolumn = ?"), {1}, ErrorNumber::DatabaseQuery},
        {QStringLiteral("record"), QStringLiteral("testdate = ?"), {}, ErrorNumber::DatabaseQuery},
        {QStringLiteral("record"),
         QStringLiteral("1) ; DELETE FROM record WHERE (1"),
         {},
         ErrorNumber::DatabaseQuery},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { QueryResult(database, c.table, c.condition, c.values); }), c.error)
            << c.condition.toStdString();
    }
    EXPECT_EQ(QueryResult(database, QStringLiteral("record"), QString(), {}).RecordCount(), 4);
}

TEST_F(DatabaseQueryResultTest, RecordDeletedAfterTheQueryIsNoCurrentRecord) {
    // The result starts on the first row. The RecordSet also starts there, so its MoveNext and
    // Delete remove the second row, Oven. The result's MoveNext then sits on that deleted row and
    // reading raises, while the next move reaches the third row.
    QueryResult result(database, QStringLiteral("record"), QString(), {});
    RecordSet rows(database, QStringLiteral("record"));
    rows.MoveNext();
    rows.Delete();
    result.MoveNext();
    EXPECT_EQ(errorOf([&] { result.Fields(0); }), ErrorNumber::NoCurrentRecord);
    result.MoveNext();
    EXPECT_EQ(result.Fields(0).toString(), QStringLiteral("O'Brien fan"));
}
} // namespace
