/*
 * Checks the shipped database files themselves. It covers the column order of the record tables in
 * record.mdb and sendtmp.mdb and of paraSet in sysset.mdb. It also checks that each file opens
 * with the default password and raises WrongPassword with any other, and that the record templates
 * start empty. Every check opens a private copy made by copyOfShippedDatabase. Column lists come
 * from RecordSet field names in table order.
 */
#include "ShippedDatabases.h"
#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "settings/Defaults.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Opening switches a file to its durable journal mode, so tests open copies, never the build's
// own files.
QStringList columnsOf(const QString& file, const QString& table) {
    // The temporary folder and database go out of scope on return, so only the names outlive the
    // copy.
    QTemporaryDir dir;
    Database database;
    database.open(copyOfShippedDatabase(file, QDir(dir.path())), Defaults::databasePassword());
    RecordSet rows(database, table);
    QStringList names;
    for (int i = 0; i < rows.fieldCount(); ++i) {
        names.append(rows.fieldName(i));
    }
    return names;
}

// Six result slots of eight columns each, 48 names, in slot order: kind1 to third1, then kind2,
// and so on.
QStringList itemColumns() {
    QStringList names;
    for (int n = 1; n <= 6; ++n) {
        for (const char* stem :
             {"kind", "output", "measured", "pass", "time", "first", "second", "third"}) {
            names.append(QString::fromLatin1(stem) + QString::number(n));
        }
    }
    return names;
}

// The two templates differ only in productbarcode, which follows productno in record.mdb and is
// absent from sendtmp.mdb.
QStringList recordColumns(bool withBarcode) {
    QStringList names = {"mainid",   "corporation", "corporationno", "testdate",
                         "testtime", "productname", "producttype",   "productno"};
    if (withBarcode) {
        names.append(QStringLiteral("productbarcode"));
    }
    // Nine more columns follow. With the barcode the prefix is 8 + 1 + 9 = 18 names, so kind1
    // falls at index 18; without the barcode it falls at 17.
    names << "testname"
          << "lineno"
          << "orderno"
          << "checkno"
          << "blocknum"
          << "allpass"
          << "SamplePro"
          << "SampleNum"
          << "remark";
    return names + itemColumns();
}

TEST(ShippedDatabasesTest, RecordTablesHaveTheirColumnsInOrder) {
    const QStringList record = columnsOf(QStringLiteral("record.mdb"), QStringLiteral("record"));
    // 18 leading columns plus 48 slot columns give 66.
    EXPECT_EQ(record.size(), 66);
    EXPECT_EQ(record, recordColumns(true));
    EXPECT_EQ(record.indexOf(QStringLiteral("kind1")), 18);

    const QStringList pending = columnsOf(QStringLiteral("sendtmp.mdb"), QStringLiteral("record"));
    // One fewer than record.mdb: the missing productbarcode.
    EXPECT_EQ(pending.size(), 65);
    EXPECT_EQ(pending, recordColumns(false));
    EXPECT_EQ(pending.indexOf(QStringLiteral("kind1")), 17);
}

TEST(ShippedDatabasesTest, ParaSetHasItsThirtyThreeFieldsInOrder) {
    // 3 leading fields plus five per slot for six slots give 33.
    QStringList expected = {"GroupNo", "Frequ", "Goon"};
    for (int n = 1; n <= 6; ++n) {
        for (const char* stem : {"Term", "Export", "Over", "Ext", "Time"}) {
            expected.append(QString::fromLatin1(stem) + QString::number(n));
        }
    }
    EXPECT_EQ(columnsOf(QStringLiteral("sysset.mdb"), QStringLiteral("paraSet")), expected);
}

TEST(ShippedDatabasesTest, EveryFileOpensOnlyWithTheDefaultPassword) {
    QTemporaryDir dir;
    for (const char* file : {"sysset.mdb", "sendtmp.mdb", "record.mdb"}) {
        const QString copy = copyOfShippedDatabase(QString::fromLatin1(file), QDir(dir.path()));
        Database database;
        EXPECT_NO_THROW(database.open(copy, Defaults::databasePassword())) << file;
        // Opening with a different password must throw an AppError numbered WrongPassword;
        // returning normally is a failure.
        try {
            database.open(copy, QStringLiteral("qk7315@tw"));
            ADD_FAILURE() << file << " opened with another password";
        } catch (const AppError& error) {
            EXPECT_EQ(error.number(), ErrorNumber::WrongPassword);
        }
    }
}

TEST(ShippedDatabasesTest, TemplatesAreEmptyAndNewRowsReadSamplingTextsAsEmptyText) {
    QTemporaryDir dir;
    for (const char* file : {"sendtmp.mdb", "record.mdb"}) {
        Database database;
        database.open(copyOfShippedDatabase(QString::fromLatin1(file), QDir(dir.path())),
                      Defaults::databasePassword());
        // The empty table lets the test add a single row with only MainId set, so the other
        // columns show what a new row reads.
        RecordSet rows(database, QStringLiteral("record"));
        EXPECT_EQ(rows.RecordCount(), 0) << file;
        rows.AddNew();
        rows.setField(QStringLiteral("MainId"), QStringLiteral("A0120120315090507P100"));
        rows.Update();
        for (const char* column : {"SamplePro", "SampleNum", "corporation"}) {
            const QVariant value = rows.Fields(QString::fromLatin1(column));
            // Unset sampling and corporation columns read as a QString that is empty, not as a
            // value of another type.
            EXPECT_EQ(value.typeId(), QMetaType::QString) << file << column;
            EXPECT_TRUE(value.toString().isEmpty()) << file << column;
        }
    }
}
} // namespace
