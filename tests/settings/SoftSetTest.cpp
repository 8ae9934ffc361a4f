/*
 * Checks SoftSet, the single-row settings record read from a copy of the shipped sysset.mdb. It
 * covers the shipped values, every field assigned, stored and read back after reopening the file,
 * and the AppError raised for an unknown field name or for a table without a row. Fields are
 * addressed by the SoftSetField name constants and read as text, number or yes/no.
 */
#include "settings/SoftSet.h"
#include "ShippedDatabases.h"
#include "common/AppError.h"
#include "platform/Database.h"
#include "settings/Defaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using namespace SoftSetField;

class SoftSetTest : public ShippedSettingsTest {};

TEST_F(SoftSetTest, ShippedRowHoldsTheFirstValues) {
    const SoftSet softSet(database);
    EXPECT_EQ(softSet.text(Testport), QStringLiteral("Com1"));
    EXPECT_EQ(softSet.text(TestBaudrate), QStringLiteral("9600"));
    EXPECT_EQ(softSet.number(STARTway), 3);
    EXPECT_FALSE(softSet.yesNo(BarCode));
    EXPECT_EQ(softSet.text(BarCom), QStringLiteral("Com2"));
    EXPECT_EQ(softSet.number(GroupNow), 1);
    EXPECT_FALSE(softSet.yesNo(FTPen));
    EXPECT_FALSE(softSet.yesNo(AutoSend));
    // The shipped FTP fields equal the values from Defaults; FTPport reads both as the text and as
    // the number 21.
    EXPECT_EQ(softSet.text(FTPaddress), Defaults::ftpAddress());
    EXPECT_EQ(softSet.text(FTPport), Defaults::ftpPort());
    EXPECT_EQ(softSet.number(FTPport), 21);
    EXPECT_EQ(softSet.text(FTPuserID), Defaults::ftpUserId());
    EXPECT_EQ(softSet.text(FTPpassword), Defaults::ftpPassword());
    EXPECT_EQ(softSet.text(FTPpath), Defaults::ftpPath());
    // These texts are only checked for being non-empty.
    for (const char* field : {Corporation, CorporationNo, ProductName, ProductType, ProductNo,
                              TestName, LineNo, OrderNo, CheckNo, BlockNo}) {
        EXPECT_FALSE(softSet.text(QString::fromLatin1(field)).isEmpty()) << field;
    }
    // Field names match without regard to letter case, so groupnow finds GroupNow.
    EXPECT_EQ(softSet.text(QStringLiteral("groupnow")), QStringLiteral("1"));
}

TEST_F(SoftSetTest, EveryFieldStoredIsReadBackAfterReopening) {
    const struct {
        const char* field;
        QVariant value;
    } changes[] = {
        {Corporation, QStringLiteral("杭州某某电器")},
        {CorporationNo, QString()},
        {ProductName, QStringLiteral("O'Neil 风扇")},
        {ProductType, QStringLiteral("FS-40")},
        {ProductNo, QStringLiteral("000123")},
        {TestName, QStringLiteral("李四")},
        {LineNo, QStringLiteral("07")},
        {OrderNo, QStringLiteral("DD2")},
        {CheckNo, QStringLiteral("BJ2")},
        {BlockNo, QStringLiteral("1000")},
        {STARTway, 2},
        {BarCode, true},
        {BarCom, QStringLiteral("Com9")},
        {Testport, QStringLiteral("Com3")},
        {TestBaudrate, QStringLiteral("2400")},
        {GroupNow, 99},
        {FTPen, true},
        {AutoSend, true},
        {FTPaddress, QStringLiteral("192.0.2.7")},
        {FTPport, QStringLiteral("2121")},
        {FTPuserID, QStringLiteral("u")},
        {FTPpassword, QStringLiteral("p")},
        {FTPpath, QStringLiteral("/x/")},
    };
    {
        // The scope drops the writer before the close, so the reread comes from the file alone.
        SoftSet softSet(database);
        for (const auto& change : changes) {
            softSet.assign(QString::fromLatin1(change.field), change.value);
        }
        // store is called once, after all assigns and before the database is closed.
        softSet.store();
    }
    database.close();
    database.open(file, Defaults::databasePassword());
    const SoftSet reread(database);
    for (const auto& change : changes) {
        const QString field = QString::fromLatin1(change.field);
        if (change.value.typeId() == QMetaType::Bool) {
            EXPECT_EQ(reread.yesNo(field), change.value.toBool()) << change.field;
        } else if (change.value.typeId() == QMetaType::Int) {
            EXPECT_EQ(reread.number(field), change.value.toInt()) << change.field;
        } else {
            EXPECT_EQ(reread.text(field), change.value.toString()) << change.field;
        }
    }
}

TEST_F(SoftSetTest, UnknownFieldAndMissingRowRaise) {
    SoftSet softSet(database);
    // A name one letter off from FTPpassword is not matched and raises.
    EXPECT_THROW(softSet.text(QStringLiteral("FTPpasswort")), AppError);
    EXPECT_THROW(softSet.assign(QStringLiteral("Nope"), 1), AppError);

    const QString empty = dir.filePath(QStringLiteral("empty.mdb"));
    // A table with a GroupNow column but no row at all.
    Database::create(empty, Defaults::databasePassword(),
                     QStringLiteral("CREATE TABLE SoftSet (GroupNow SMALLINT);"));
    Database other;
    other.open(empty, Defaults::databasePassword());
    try {
        // Construction alone must fail with NoCurrentRecord, so SoftSet reads its row when it is
        // made.
        SoftSet none(other);
        ADD_FAILURE() << "a SoftSet without a row opened";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::NoCurrentRecord);
    }
}
} // namespace
