/*
 * Tests SyssetGroup::load against a private copy of the shipped sysset.mdb. Rows written through
 * the program's own ParaSet and SoftSet are read back, either as the active group named by
 * GroupNow or as a group chosen by number. Rows the simulator cannot turn into a group must throw
 * std::invalid_argument. row builds the field list in this order: group, frequency, continue flag,
 * then five fields per slot.
 */
#include "SyssetGroup.h"
#include "support/BuiltFiles.h"

#include "platform/Database.h"
#include "settings/Defaults.h"
#include "settings/ParaSet.h"
#include "settings/SoftSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A paraSet row: group, frequency, continue flag and six slots of kind and four texts.
struct RowSlot {
    int kind;
    const char* first;
    const char* second;
    const char* third;
    const char* time;
};

// Kind 0 with blank texts and no time stands for a slot without an item.
const RowSlot kEmptySlot{0, " ", " ", " ", ""};

QVariantList row(int frequency, bool continues, std::array<RowSlot, 6> items) {
    QVariantList fields{1, frequency, continues};
    for (const RowSlot& s : items) {
        fields << s.kind << QString::fromUtf8(s.first) << QString::fromUtf8(s.second)
               << QString::fromUtf8(s.third) << QString::fromUtf8(s.time);
    }
    return fields;
}

QVariantList oneSlotRow(RowSlot slot) {
    // 60 and false make a 60 Hz group that stops after a failed item, which the load later shows
    // as continueAfterFail false.
    return row(60, false, {slot, kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot});
}

QString shippedSysset() {
    return BuiltFiles::shipped(QStringLiteral("sysset.mdb"));
}

TEST(SyssetGroup, LoadsTheActiveGroupOrAChosenOne) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("sysset.mdb"));
    ASSERT_TRUE(QFile::copy(shippedSysset(), copy)) << shippedSysset().toStdString();
    // Setting the copy to owner read and write lets the test store rows into it whatever the
    // shipped file's permissions were.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        Database settings;
        settings.open(copy, Defaults::databasePassword());
        // Group 5 gets a single leakage item whose third text is 静态. GroupNow is then set to 5, so
        // a load without a number must pick it.
        ParaSet(settings).storeRow(5, oneSlotRow({4, "220", "0.04", "静态", "3"}));
        SoftSet softSet(settings);
        softSet.assign(QLatin1String(SoftSetField::GroupNow), 5);
        softSet.store();
    }
    const auto active = SyssetGroup::load(copy, std::nullopt);
    EXPECT_EQ(active.number, 5);
    EXPECT_EQ(active.group.slot(0).kind(), ItemKind::Leakage);
    // 静态 as the third text gives the sub byte 'S'.
    EXPECT_EQ(active.group.slot(0).subByte(), 'S');
    EXPECT_TRUE(active.group.slot(1).isEmpty());
    EXPECT_FALSE(active.group.continueAfterFail());

    const auto chosen = SyssetGroup::load(copy, 1);
    EXPECT_EQ(chosen.number, 1);
    EXPECT_EQ(chosen.group, SimGroup::builtInDefault());
    // Row 100 is out of range, so loading it fails. Any exception type is accepted here.
    EXPECT_ANY_THROW(SyssetGroup::load(copy, 100));
    {
        Database settings;
        settings.open(copy, Defaults::databasePassword());
        // Row 6 has kind 7, which is no kind. Row 7 is a leakage item with 热态 as its third text.
        // Both must be refused with invalid_argument.
        ParaSet(settings).storeRow(6, oneSlotRow({7, "1", "1", " ", "1"}));
        ParaSet(settings).storeRow(7, oneSlotRow({4, "220", "1", "热态", "3"}));
    }
    EXPECT_THROW(SyssetGroup::load(copy, 6), std::invalid_argument);
    EXPECT_THROW(SyssetGroup::load(copy, 7), std::invalid_argument);
    EXPECT_ANY_THROW(SyssetGroup::load(dir.filePath(QStringLiteral("missing.mdb")), 1));
}

} // namespace
