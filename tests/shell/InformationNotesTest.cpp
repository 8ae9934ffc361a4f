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

// Each field of the record comes from its own note, the date as stored, and nothing that the
// notes show later reaches a record taken before.
TEST(InformationNotes, ARecordTakesEachFieldFromItsNoteAtItsMoment) {
    InformationNotes notes;
    const struct {
        int note;
        QString TestRecord::*field;
    } fields[] = {{InformationNotes::kCorporation, &TestRecord::corporation},
                  {InformationNotes::kCorporationNo, &TestRecord::corporationNo},
                  {InformationNotes::kProductName, &TestRecord::productName},
                  {InformationNotes::kProductNo, &TestRecord::productNo},
                  {InformationNotes::kProductType, &TestRecord::productType},
                  {InformationNotes::kLineNo, &TestRecord::lineNo},
                  {InformationNotes::kTestName, &TestRecord::testName},
                  {InformationNotes::kBarcode, &TestRecord::productBarcode},
                  {InformationNotes::kOrderNo, &TestRecord::orderNo},
                  {InformationNotes::kCheckNo, &TestRecord::checkNo},
                  {InformationNotes::kBlockNum, &TestRecord::blockNum}};
    for (const auto& f : fields) {
        notes.setNote(f.note, QStringLiteral("值%1").arg(f.note));
    }
    notes.showTestDate(QDate(2024, 3, 5));
    notes.showClock(QTime(7, 8, 9));
    std::array<TestSlot, kSlotCount> testSlots{};
    testSlots[2] = {3,          "1500V  ",  "18.00mA ", false, "1500V  ",
                    "10mA    ", "0mA     ", "3s  ",     3,     true};

    const TestRecord test = notes.record(testSlots);
    notes.setNote(InformationNotes::kBarcode, QStringLiteral("BC-2"));
    notes.showClock(QTime(7, 8, 10));

    for (const auto& f : fields) {
        EXPECT_EQ(test.*f.field, QStringLiteral("值%1").arg(f.note)) << f.note;
    }
    EXPECT_EQ(test.testDate, QStringLiteral("20240305"));
    EXPECT_EQ(test.testTime, QStringLiteral("07:08:09"));
    EXPECT_EQ(test.mainId, QStringLiteral("值220240305070809值4"));
    EXPECT_EQ(test.items[2], TestRecord::itemOf(testSlots[2]));
    EXPECT_FALSE(test.passed());
}

namespace {

// Steps on the notes, one letter each: b a code typed or scanned ("NEXT" in turn after "FIRST"),
// t a test begins, s the settings are confirmed with product number "P0099".
struct HoldCase {
    const char* name;
    bool held;
    const char* steps;
    const char* barcode;   // what a stored test takes now
    const char* productNo; // likewise
};

void PrintTo(const HoldCase& c, std::ostream* os) {
    *os << c.name;
}

class NotesOfTheTestOnTheBoard : public testing::TestWithParam<HoldCase> {};

} // namespace

// A stored or printed test carries what it began with: a code scanned for the next product (where
// a scan starts the test) and a number confirmed for the next product wait for the next test.
TEST_P(NotesOfTheTestOnTheBoard, AreWhatTheTestBeganWith) {
    ShippedAppDir appDir;
    appDir.storeSoftSet(SoftSetField::ProductNo, QStringLiteral("P0099"));
    Database db;
    db.open(appDir.file(QStringLiteral("sysset.mdb")), Defaults::databasePassword());
    const SoftSet softSet(db);
    InformationNotes notes;
    notes.showProductNo(QStringLiteral("P0001"));
    QSignalSpy shown(&notes, &InformationNotes::noteChanged);
    notes.holdBarcode(GetParam().held);
    const char* codes[] = {"FIRST", "NEXT"};
    int typed = 0;
    for (const char* step = GetParam().steps; *step != '\0'; ++step) {
        switch (*step) {
        case 'b':
            notes.showBarcode(QString::fromLatin1(codes[typed++]));
            break;
        case 't':
            notes.testBegun();
            break;
        case 's':
            notes.showStored(softSet);
            break;
        }
    }
    const TestRecord test = notes.record({});
    EXPECT_EQ(test.productBarcode, QString::fromLatin1(GetParam().barcode));
    EXPECT_EQ(test.productNo, QString::fromLatin1(GetParam().productNo));
    if (typed > 0) {
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.last().at(1).toString(), QString::fromLatin1(codes[typed - 1]))
            << "the box shows the last code typed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, NotesOfTheTestOnTheBoard,
    testing::Values(HoldCase{"ButtonStartTakesTheCodeAsItStands", false, "tbb", "NEXT", "P0001"},
                    HoldCase{"ScanStartTakesTheCodeItBeganWith", true, "btb", "FIRST", "P0001"},
                    HoldCase{"TheNextTestTakesTheWaitingCode", true, "btbt", "NEXT", "P0001"},
                    HoldCase{"ANumberConfirmedBeforeAnyTest", false, "s", "", "P0099"},
                    HoldCase{"ANumberConfirmedWhileATestIsShown", false, "ts", "", "P0001"},
                    HoldCase{"TheNextTestTakesTheConfirmedNumber", false, "tst", "", "P0099"}),
    [](const testing::TestParamInfo<HoldCase>& info) { return info.param.name; });
