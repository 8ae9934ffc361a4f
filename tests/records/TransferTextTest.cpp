/*
 * Checks the transfer text built from finished tests, the scrambled copy written beside it, and
 * how the scramble key is read from config.ini. Snapshots are queued as rows of the "record" table
 * in the sendtmp.mdb of ShippedAppDir's folder, through RecordWriter::WritePending. The text is
 * built either straight from a snapshot or from the table rows, and must equal golden .wq files
 * byte for byte. render takes TransferRecord values directly and covers repeated item kinds and
 * text that code page 936 cannot encode. The file tests run in temporary folders and check what a
 * failed or redirected write leaves behind.
 */
#include "records/TransferText.h"
#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "records/RecordWriter.h"
#include "records/TestSnapshot.h"
#include "records/TransferFiles.h"
#include "records/TransferKey.h"
#include "records/TransferRecord.h"
#include "settings/Defaults.h"
#include "support/ErrorNumberOf.h"
#include "support/ShippedAppDir.h"
#include "support/WithoutPermissionOverride.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The golden files live under TRANSFER_GOLDEN_DIR. A missing one fails the test under its name and
// yields empty bytes, so the comparison that follows fails too.
QByteArray golden(const char* name) {
    QFile file(QStringLiteral(TRANSFER_GOLDEN_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each text is padded with leftJustified to the slot field's width, the way the tester fills its
// fixed-width fields. For example, "3s" grows to kParamTimeWidth characters.
TestSlot slot(int kind, const char* set, const char* measured, bool passed, const char* second,
              const char* third, const char* time) {
    TestSlot s;
    s.Kind = kind;
    s.MeasuredSet = QString::fromUtf8(set).leftJustified(TestSlot::kMeasuredSetWidth);
    s.MeasuredValue = QString::fromUtf8(measured).leftJustified(TestSlot::kMeasuredValueWidth);
    s.Passed = passed;
    s.ParamSecond = QString::fromUtf8(second).leftJustified(TestSlot::kParamSecondWidth);
    s.ParamThird = QString::fromUtf8(third).leftJustified(TestSlot::kParamThirdWidth);
    s.ParamTime = QString::fromUtf8(time).leftJustified(TestSlot::kParamTimeWidth);
    return s;
}

// Kind 0 with "*" in both readings and the pass set is how a slot without an item looks.
TestSlot emptySlot() {
    return slot(0, "*", "*", true, "", "", "");
}

// A test of the rice-cooker line at the given product number and clock, slots as given.
TestSnapshot test(const char* productNo, const char* clock, std::array<TestSlot, 6> items) {
    TestSnapshot t;
    // Index 0 stays empty. Then come company, company number, product name, product number (index
    // 4, used by note(4) below), type, line, tester, date, clock, barcode, order, check number and
    // block number.
    const char* notes[] = {
        "",     "华南电器有限公司", "A01", "电饭煲", productNo, "CFXB40-220V", "L3",
        "张三", "2012-03-15",       clock, "BC123",  "D77",     "Q8",          "500"};
    for (size_t i = 0; i < t.notes.size(); ++i) {
        t.notes[i] = QString::fromUtf8(notes[i]);
    }
    t.TestSlots = items;
    return t;
}

// Ground and power passed, withstand failed.
TestSnapshot firstTest() {
    // The failed withstand item in slot 2 makes the whole block fail in one_record.wq.
    return test("P100", "09:05:07",
                {slot(1, "25.0A", "85mΩ", true, "100mΩ", "", "3s"),
                 slot(3, "1500V", "18.00mA", false, "20.00mA", "", "3s"),
                 slot(5, "220V", "1500W", true, "1000W", "6000W", "4s"), emptySlot(), emptySlot(),
                 emptySlot()});
}

TestSnapshot secondTest() {
    return test("P101", "09:06:10",
                {slot(1, "25.0A", "60mΩ", true, "100mΩ", "", "3s"),
                 slot(2, "1000V", "500MΩ", true, "1MΩ", "", "2s"),
                 slot(6, "176V", "1.2A", true, "1.0A", "20.0A", "4s"), emptySlot(), emptySlot(),
                 emptySlot()});
}

TestSnapshot thirdTest() {
    return test("P102", "09:07:30",
                {slot(4, "242V", "0.80mA", false, "0.75mA", "", "3s"),
                 slot(2, "1000V", "480MΩ", true, "1MΩ", "", "2s"), emptySlot(), emptySlot(),
                 emptySlot(), emptySlot()});
}

// The tester stopped before the withstand item: it has no readings and did not pass.
TestSnapshot stoppedTest() {
    // The untested slot keeps its limit and time columns but has no readings and no pass, so it
    // must appear in the block as not tested.
    TestSlot untested = slot(3, "", "", false, "20.00mA", "", "3s");
    untested.GroupKind = 3;
    untested.Tested = false;
    return test("P103", "09:08:00",
                {slot(1, "25.0A", "60mΩ", true, "100mΩ", "", "3s"), untested, emptySlot(),
                 emptySlot(), emptySlot(), emptySlot()});
}

// pending is optional so it can be built in the constructor body after db.open. Members are
// declared appDir, db, pending, so pending is destroyed before the database and the folder.
class PendingTable : public testing::Test {
protected:
    PendingTable() {
        // The database is opened with Defaults::databasePassword(), and pending reads and writes
        // its "record" table.
        db.open(appDir.file(QStringLiteral("sendtmp.mdb")), Defaults::databasePassword());
        pending.emplace(db, QStringLiteral("record"));
    }
    // Appends one row to the table built from the snapshot.
    void queue(const TestSnapshot& t) { RecordWriter::WritePending(*pending, t); }

    ShippedAppDir appDir;
    Database db;
    std::optional<RecordSet> pending;
};

} // namespace

// The block is built from the snapshot, but its header must come from the row just written for the
// output to match one_record.wq.
TEST_F(PendingTable, OneTestJustQueuedGivesOneBlockWithItsHeaderFromTheRow) {
    queue(firstTest());
    EXPECT_EQ(TransferText::BuildTransferText(*pending, firstTest()), golden("one_record.wq"));
}

TEST_F(PendingTable, BothBuildersGiveTheSameBlockForTheSameTest) {
    // Each pass adds one more row. A count of 1 must read only the row the recordset stands on
    // after the write, and give the same bytes as building from the snapshot.
    for (const TestSnapshot& t : {firstTest(), secondTest(), thirdTest(), stoppedTest()}) {
        queue(t);
        EXPECT_EQ(TransferText::BuildTransferText(*pending, t),
                  TransferText::BuildPendingTransferText(*pending, 1))
            << t.note(4).toStdString();
    }
}

TEST_F(PendingTable, ABatchGivesOneBlockPerRowInRowOrderAndStopsOnTheLastRowUsed) {
    queue(firstTest());
    queue(secondTest());
    // The sampling fields go into the row just queued (P101), so three_records.wq shows them
    // coming from the row and not from the snapshot.
    pending->setField(QStringLiteral("SamplePro"), QStringLiteral("GB/T 2828.1"));
    pending->setField(QStringLiteral("SampleNum"), QStringLiteral("32"));
    pending->Update();
    queue(thirdTest());
    queue(firstTest());
    // Building starts at the current row. Four rows exist and the count is 3, so the second copy
    // of firstTest is left out and the recordset stays on the third row, P102.
    pending->MoveFirst();
    EXPECT_EQ(TransferText::BuildPendingTransferText(*pending, 3), golden("three_records.wq"));
    EXPECT_EQ(pending->Fields(QStringLiteral("productno")).toString(), QStringLiteral("P102"));
}

TEST_F(PendingTable, ABatchLongerThanTheTableIsAnError) {
    queue(firstTest());
    queue(secondTest());
    pending->MoveFirst();
    // Two rows and a count of 3 run past the end, which must surface as NoCurrentRecord.
    EXPECT_EQ(errorOf([&] { TransferText::BuildPendingTransferText(*pending, 3); }),
              ErrorNumber::NoCurrentRecord);
}

// Kind 3 appears three times and kind 1 twice. Which items get lines is fixed only by
// withstand_repeats.wq. Going by the test's name, the left-out item must still count toward the
// verdict.
TEST(TransferText, RepeatedKindsTakeTheTwoSpareLinesAndAFourthRepeatIsLeftOutButStillJudged) {
    TransferRecord record;
    record.header = {"B0220240601143000X-7",
                     "东方电子",
                     "B02",
                     "20240601",
                     "14:30:00",
                     "吹风机",
                     "HD-2000",
                     "X-7",
                     "李四",
                     "2",
                     "",
                     "",
                     "",
                     "",
                     ""};
    // The header key follows the same pattern as keyOf: "B02" + "20240601" + "143000" + "X-7".
    record.items = {TransferItem{3, "1500V", "5.00mA", "", "1.20mA", "3s", true},
                    TransferItem{3, "1800V", "5.00mA", "", "1.30mA", "3s", true},
                    TransferItem{3, "3000V", "10.00mA", "", "2.10mA", "60s", true},
                    TransferItem{1, "25.0A", "100mΩ", "", "70mΩ", "3s", true},
                    TransferItem{1, "25.0A", "100mΩ", "", "900mΩ", "3s", false},
                    TransferItem{4, "242V", "0.75mA", "", "0.20mA", "3s", true}};
    EXPECT_EQ(TransferText::render({record}), golden("withstand_repeats.wq"));
}

TEST(TransferText, ATextThatCodePage936CannotHoldIsAnError) {
    TransferRecord record;
    // The emoji has no code page 936 form, so render must stop with EncodingFailed.
    record.header[TransferRecord::ProductName] = QStringLiteral("水壶\U0001F600");
    EXPECT_EQ(errorOf([&] { TransferText::render({record}); }), ErrorNumber::EncodingFailed);
}

TEST(TransferFiles, ScramblingKeepsTheLengthAndScramblingTwiceGivesTheTextBack) {
    // Covers all 256 byte values, the golden text and an empty text, each with the default key,
    // 0xFF and 0x01.
    QByteArray every(256, '\0');
    for (int i = 0; i < 256; ++i) {
        every[i] = static_cast<char>(i);
    }
    for (const QByteArray& text : {golden("three_records.wq"), every, QByteArray()}) {
        for (const quint8 key : {TransferKey::defaultKey(), quint8(0xFF), quint8(0x01)}) {
            const QByteArray scrambled = TransferFiles::ScrambleTransferFile(text, key);
            ASSERT_EQ(scrambled.size(), text.size());
            for (qsizetype i = 0; i < text.size(); ++i) {
                // Scrambling is a byte-wise XOR with the key. The size therefore stays the same,
                // and scrambling again restores the text: for example 0x41 ^ 0x5A = 0x1B, and 0x1B
                // ^ 0x5A = 0x41.
                ASSERT_EQ(quint8(scrambled[i]), quint8(text[i]) ^ key) << i;
            }
            EXPECT_EQ(TransferFiles::ScrambleTransferFile(scrambled, key), text);
        }
    }
}

TEST(TransferFiles, WritesTheTextAndItsScrambledCopyIntoTheDataFolder) {
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    const QByteArray text = golden("one_record.wq");
    // appDir must end with a slash, because the file names are appended to it directly. tmp.wq
    // gets the plain text and tmp.dat gets the same text scrambled with the given key.
    TransferFiles::write(appDir, text, 0x5A);
    EXPECT_EQ(readFile(appDir + QStringLiteral("tmp.wq")), text);
    EXPECT_EQ(readFile(appDir + QStringLiteral("tmp.dat")),
              TransferFiles::ScrambleTransferFile(text, 0x5A));
}

TEST(TransferFiles, AFolderThatCannotBeWrittenIsAnErrorAndTheOldFileStays) {
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    // Writes a first pair of files, so the test can check that the failed write leaves the older
    // tmp.dat as it was.
    TransferFiles::write(appDir, QByteArrayLiteral("older\r\n"), 0x5A);
    // The folder becomes read and search only. Within the scope of unprivileged, creating files in
    // it must fail with FileAccess.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    {
        WithoutPermissionOverride unprivileged;
        EXPECT_EQ(errorOf([&] { TransferFiles::write(appDir, golden("one_record.wq"), 0x5A); }),
                  ErrorNumber::FileAccess);
    }
    // Write permission is given back so the older file can be checked and QTemporaryDir can remove
    // the folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile(appDir + QStringLiteral("tmp.dat")),
              TransferFiles::ScrambleTransferFile(QByteArrayLiteral("older\r\n"), 0x5A));
}

// A link planted at the name of the fresh copy (pointing at a file of someone else's, or at
// nothing) is never written through: the target stays as it was, and the transfer files land.
TEST(TransferFiles, ALinkAtTheNameOfTheFreshCopyIsNeverFollowed) {
    // Runs once with a link target that exists and once with a dangling link. Neither case may
    // create the target or change its contents.
    for (const bool targetExists : {true, false}) {
        QTemporaryDir dir;
        const QString appDir = dir.path() + QLatin1Char('/');
        const QString target = dir.filePath(QStringLiteral("elsewhere"));
        if (targetExists) {
            QFile other(target);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("kept\n");
        }
        // Links are placed at both ".new" names, where write puts its fresh copies before they
        // take the final names.
        for (const char* name : {"tmp.wq.new", "tmp.dat.new"}) {
            ASSERT_TRUE(QFile::link(target, appDir + QLatin1String(name)));
        }
        const QByteArray text = golden("one_record.wq");
        TransferFiles::write(appDir, text, 0x5A);
        EXPECT_EQ(readFile(appDir + QStringLiteral("tmp.wq")), text) << targetExists;
        // The target must neither be created nor removed, and its content must stay "kept\n".
        EXPECT_EQ(QFile::exists(target), targetExists);
        if (targetExists) {
            EXPECT_EQ(readFile(target), QByteArray("kept\n"));
        }
    }
}

namespace {
struct KeyCase {
    const char* name;
    const char* config;
    // A negative expected value means fromConfig must throw InvalidSetting instead of returning a
    // key.
    int expected; // -1: refused
};

class TransferKeySetting : public testing::TestWithParam<KeyCase> {};
} // namespace

TEST_P(TransferKeySetting, ReadsTheKeyFromConfigIni) {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    // A null config writes no file, so the case checks what happens when config.ini is absent.
    if (GetParam().config != nullptr) {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().config);
    }
    if (GetParam().expected < 0) {
        EXPECT_EQ(errorOf([&] { TransferKey::fromConfig(config); }), ErrorNumber::InvalidSetting);
    } else {
        EXPECT_EQ(TransferKey::fromConfig(config), GetParam().expected);
    }
}

// Section and key names match regardless of case, as the Zero case uses "[Transfer]" and
// "scramblekey". A missing file, a missing key or an empty value gives the default key. Only
// decimal values from 0 to 255 are accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferKeySetting,
    testing::Values(KeyCase{"NoConfigFile", nullptr, TransferKey::defaultKey()},
                    KeyCase{"NoKey", "[system]\r\nautosave=1\r\n", TransferKey::defaultKey()},
                    KeyCase{"EmptyValue", "[transfer]\r\nScrambleKey=\r\n",
                            TransferKey::defaultKey()},
                    KeyCase{"Decimal", "[transfer]\r\nScrambleKey=165\r\n", 165},
                    KeyCase{"Zero", "[Transfer]\r\nscramblekey=0\r\n", 0},
                    KeyCase{"Highest", "[transfer]\r\nScrambleKey=255\r\n", 255},
                    KeyCase{"TooLarge", "[transfer]\r\nScrambleKey=256\r\n", -1},
                    KeyCase{"Negative", "[transfer]\r\nScrambleKey=-1\r\n", -1},
                    KeyCase{"Hexadecimal", "[transfer]\r\nScrambleKey=0x5A\r\n", -1},
                    KeyCase{"Letters", "[transfer]\r\nScrambleKey=abc\r\n", -1}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });
