#include "SyssetGroup.h"
#include "SimTestBytes.h"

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

const RowSlot kEmptySlot{0, " ", " ", " ", ""};

QVariantList row(int frequency, bool continues, std::array<RowSlot, 6> items) {
    QVariantList fields{1, frequency, continues};
    for (const RowSlot& s : items) {
        fields << s.kind << QString::fromUtf8(s.first) << QString::fromUtf8(s.second)
               << QString::fromUtf8(s.third) << QString::fromUtf8(s.time);
    }
    return fields;
}

QVariantList defaultRow() {
    return row(50, true,
               {RowSlot{1, "25", "500", " ", "2"}, RowSlot{2, "1000", "1", " ", "2"},
                RowSlot{3, "1500", "20.50", "冷态", "2"}, RowSlot{4, "220", "20.50", "动态", "2"},
                RowSlot{5, "220", "1000", "6000", "4"}, RowSlot{6, "220", "1.0", "20.0", "4"}});
}

QVariantList oneSlotRow(RowSlot slot) {
    return row(60, false, {slot, kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot});
}

TEST(SyssetGroup, DefaultRowGivesTheFrameTheParameterWindowSends) {
    EXPECT_EQ(SyssetGroup::frameOfRow(defaultRow()).toHex(' '), defaultGroupFrame().toHex(' '));
}

TEST(SyssetGroup, SlotBlocksFollowTheTextsOfTheRow) {
    struct Case {
        const char* name;
        RowSlot slot;
        const char* block;
    };
    const Case cases[] = {
        {"withstand half goes to even",
         {3, "1500", "20.25", "冷态", "2"},
         "03 43 DC 05 CA 00 02 00"},
        {"withstand rounds up", {3, "1500", "20.75", "冷态", "2"}, "03 43 DC 05 D0 00 02 00"},
        {"leakage static 0.04 mA", {4, "220", "0.04", "静态", "3"}, "04 53 DC 00 04 00 03 00"},
        {"power one-byte voltage", {5, "250", "1500", "3000", "10"}, "05 FA DC 05 0A 00 B8 0B"},
        {"startup tenths of amperes", {6, "100", "9.5", "20.5", "5"}, "06 64 5F 00 05 00 CD 00"},
        {"leading number of a text", {1, "12abc", "1.5.5", " ", ".5"}, "01 00 0C 00 02 00 00 00"},
        {"empty slot", kEmptySlot, "00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        const QByteArray frame = SyssetGroup::frameOfRow(oneSlotRow(c.slot));
        EXPECT_EQ(frame.left(8).toHex(' '), hexBytes(c.block).toHex(' ')) << c.name;
        EXPECT_EQ(frame.at(49), 8) << c.name;
        EXPECT_NO_THROW(SimGroup::fromFrame(frame)) << c.name;
    }
}

TEST(SyssetGroup, RowsThatMakeNoFrameAreRefused) {
    EXPECT_THROW(SyssetGroup::frameOfRow(oneSlotRow({7, "1", "1", " ", "1"})),
                 std::invalid_argument);
    EXPECT_THROW(SyssetGroup::frameOfRow(QVariantList{1, 50, true}), std::invalid_argument);
}

QString shippedSysset() {
    QString folder = qEnvironmentVariable("TESTER_BIN_DIR");
    if (folder.isEmpty()) {
        folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    }
    return QDir(folder).filePath(QStringLiteral("sysset.mdb"));
}

TEST(SyssetGroup, LoadsTheActiveGroupOrAChosenOne) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("sysset.mdb"));
    ASSERT_TRUE(QFile::copy(shippedSysset(), copy)) << shippedSysset().toStdString();
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        Database settings;
        settings.open(copy, Defaults::databasePassword());
        ParaSet(settings).storeRow(5, oneSlotRow({4, "220", "0.04", "静态", "3"}));
        SoftSet softSet(settings);
        softSet.assign(QLatin1String(SoftSetField::GroupNow), 5);
        softSet.store();
    }
    const auto active = SyssetGroup::load(copy, std::nullopt);
    EXPECT_EQ(active.number, 5);
    EXPECT_EQ(active.group.slot(0).kind(), ItemKind::Leakage);
    EXPECT_EQ(active.group.slot(0).subByte(), 'S');
    EXPECT_TRUE(active.group.slot(1).isEmpty());
    EXPECT_FALSE(active.group.continueAfterFail());

    const auto chosen = SyssetGroup::load(copy, 1);
    EXPECT_EQ(chosen.number, 1);
    EXPECT_EQ(chosen.group, SimGroup::builtInDefault());
    EXPECT_ANY_THROW(SyssetGroup::load(copy, 100));
    EXPECT_ANY_THROW(SyssetGroup::load(dir.filePath(QStringLiteral("missing.mdb")), 1));
}

} // namespace
