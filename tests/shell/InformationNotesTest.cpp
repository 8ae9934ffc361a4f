#include "shell/InformationNotes.h"

#include "platform/Database.h"
#include "settings/Defaults.h"
#include "settings/SoftSet.h"
#include "support/ShippedAppDir.h"

#include <QDate>
#include <QSignalSpy>
#include <QTime>
#include <gtest/gtest.h>

namespace {

struct NoteOfField {
    int index;
    const char* field;
};

// Where the information panel shows each SoftSet field; the record writers take the test's
// texts by these indexes.
const NoteOfField kStoredNotes[] = {
    {1, SoftSetField::Corporation}, {2, SoftSetField::CorporationNo},
    {3, SoftSetField::ProductName}, {5, SoftSetField::ProductType},
    {4, SoftSetField::ProductNo},   {7, SoftSetField::TestName},
    {6, SoftSetField::LineNo},      {11, SoftSetField::OrderNo},
    {12, SoftSetField::CheckNo},    {13, SoftSetField::BlockNo},
};

} // namespace

TEST(InformationNotes, EachStoredFieldLandsInItsOwnNote) {
    ShippedAppDir appDir;
    for (const NoteOfField& n : kStoredNotes) {
        appDir.storeSoftSet(n.field, QStringLiteral("值-%1").arg(QLatin1String(n.field)));
    }
    Database db;
    db.open(appDir.file(QStringLiteral("sysset.mdb")), Defaults::databasePassword());
    const SoftSet softSet(db);

    InformationNotes notes;
    notes.setNote(InformationNotes::kBarcode, QStringLiteral("BC-1"));
    QSignalSpy changes(&notes, &InformationNotes::noteChanged);
    notes.showStored(softSet);
    for (const NoteOfField& n : kStoredNotes) {
        EXPECT_EQ(notes.note(n.index), QStringLiteral("值-%1").arg(QLatin1String(n.field)))
            << n.index;
    }
    EXPECT_EQ(changes.size(), qsizetype(std::size(kStoredNotes)));
    EXPECT_EQ(notes.note(InformationNotes::kBarcode), QStringLiteral("BC-1"));
    EXPECT_TRUE(notes.note(InformationNotes::kTestDate).isEmpty());
}

TEST(InformationNotes, ASnapshotKeepsTheTextsOfItsMomentWithTheDateAndClockAsShown) {
    InformationNotes notes;
    notes.showTestDate(QDate(2024, 3, 5));
    notes.showClock(QTime(7, 8, 9));
    notes.setNote(InformationNotes::kBarcode, QStringLiteral("BC-1"));
    std::array<TestSlot, kSlotCount> testSlots{};
    testSlots[2].Passed = false;

    const TestSnapshot test = notes.snapshot(testSlots);
    notes.setNote(InformationNotes::kBarcode, QStringLiteral("BC-2"));
    notes.showClock(QTime(7, 8, 10));

    EXPECT_EQ(test.note(InformationNotes::kTestDate), QStringLiteral("2024-03-05"));
    EXPECT_EQ(test.note(InformationNotes::kClock), QStringLiteral("07:08:09"));
    EXPECT_EQ(test.note(InformationNotes::kBarcode), QStringLiteral("BC-1"));
    EXPECT_FALSE(test.TestSlots[2].Passed);
}
