/*
 * Checks the paraSet group table, read and written through ParaSet on a private copy of the
 * shipped settings database. It covers the shipped rows, a stored row that survives a close and
 * reopen, and the errors for group numbers outside 1..99 and for short rows. ShippedSettingsTest
 * copies and opens the file before each test body runs.
 */
#include "settings/ParaSet.h"
#include "ShippedDatabases.h"
#include "common/AppError.h"
#include "platform/Database.h"
#include "settings/Defaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class ParaSetTest : public ShippedSettingsTest {};

TEST_F(ParaSetTest, ShippedGroupsHoldTheSixKindsWithTheirDefaults) {
    ParaSet groups(database);
    // The shipped table holds 99 groups, so valid group numbers run from 1 to 99, as the raising
    // test below relies on.
    ASSERT_EQ(groups.groupCount(), 99);
    // Expected fields of group 1 in order: group number, frequency 50 and the Goon flag, then five
    // fields for each of the six test kinds, the first of them the kind number.
    const QVariantList expected = {1, 50,     true,                  //
                                   1, "25",   "500",   " ",    "2",  // Ground
                                   2, "1000", "1",     " ",    "2",  // Insulation
                                   3, "1500", "20.50", "冷态", "2",  // Withstand
                                   4, "220",  "20.50", "动态", "2",  // Leakage
                                   5, "220",  "1000",  "6000", "4",  // Power
                                   6, "220",  "1.0",   "20.0", "4"}; // Startup
    const QVariantList first = groups.row(1);
    ASSERT_EQ(first.size(), ParaSet::FieldCount);
    for (int i = 0; i < ParaSet::FieldCount; ++i) {
        // Compared as text so the stored column types need not match the literal types.
        EXPECT_EQ(first[i].toString(), expected[i].toString()) << "field " << i;
    }
    EXPECT_TRUE(first[2].toBool());
    for (int group : {2, 50, 99}) {
        const QVariantList row = groups.row(group);
        EXPECT_EQ(row[0].toInt(), group);
        // Each sampled group differs from group 1 only in its own group number at field 0.
        EXPECT_EQ(row.mid(1), first.mid(1)) << "group " << group;
    }
}

TEST_F(ParaSetTest, StoredRowIsReadBackAndKeepsItsGroupNumber) {
    // 3 + 6 × 5 = 33 fields; the 12345 at field 0 shows that storeRow keeps the group it is given
    // (99), not the row's first field.
    QVariantList fields = {12345, 60, false};
    for (int slot = 1; slot <= 6; ++slot) {
        fields << 0 << " "
               << " "
               << " "
               << "";
    }
    // Indexes 3, 4 and 6 are the Term1, Export1 and Ext1 columns.
    fields[3] = 4;
    fields[4] = QStringLiteral("230");
    fields[6] = QStringLiteral("静态");
    {
        ParaSet groups(database);
        groups.storeRow(99, fields);
    }
    database.close();
    database.open(file, Defaults::databasePassword());
    ParaSet groups(database);
    const QVariantList row = groups.row(99);
    EXPECT_EQ(row[0].toInt(), 99);
    for (int i = 1; i < ParaSet::FieldCount; ++i) {
        EXPECT_EQ(row[i].toString(), fields[i].toString()) << "field " << i;
    }
    // Field 32, Time6, was stored as an empty string and reads back empty.
    EXPECT_TRUE(row[32].toString().isEmpty());
    // Group 98 keeps its shipped frequency of 50, so storeRow wrote only group 99.
    EXPECT_EQ(groups.row(98)[1].toInt(), 50);
}

TEST_F(ParaSetTest, GroupsOutsideTheTableAndShortRowsRaise) {
    ParaSet groups(database);
    EXPECT_THROW(groups.row(0), AppError);
    EXPECT_THROW(groups.row(100), AppError);
    // Two fields are fewer than FieldCount, so the row is refused.
    EXPECT_THROW(groups.storeRow(1, QVariantList{1, 50}), AppError);
    // The refused store left group 1 unchanged.
    EXPECT_EQ(groups.row(1)[1].toInt(), 50);
}
} // namespace
