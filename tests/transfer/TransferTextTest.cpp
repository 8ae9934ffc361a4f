/*
 * Checks the transfer text built from test records against golden files, the XOR scrambling of
 * transfer files, how they are written into the data folder, and how the scramble key is read from
 * config.ini. Helpers build TestRecords from TestSlots padded to their field widths. PendingTable
 * opens the shipped sendtmp.mdb and queues records with RecordWriter::WritePending. This lets the
 * text built from a queued row be compared with the text built straight from the same record.
 */
#include "transfer/TransferText.h"
#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "records/RecordWriter.h"
#include "records/TestRecord.h"
#include "settings/Defaults.h"
#include "support/ErrorNumberOf.h"
#include "support/ShippedAppDir.h"
#include "support/WithoutPermissionOverride.h"
#include "tester/TestSlot.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferKey.h"
#include "transfer/TransferKeySetting.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// TRANSFER_GOLDEN_DIR is a string literal joined to the slash at compile time; a missing golden
// file fails the test and gives empty bytes.
QByteArray golden(const char* name) {
    QFile file(QStringLiteral(TRANSFER_GOLDEN_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A missing or unreadable file reads as empty bytes.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each text is padded on the right with spaces to its slot width; longer text is kept whole. Every
// slot built here counts as tested.
TestSlot slot(int kind, const char* set, const char* measured, bool passed, const char* second,
              const char* third, const char* time) {
    TestSlot s;
    s.Kind = kind;
    s.MeasuredSet = QString::fromUtf8(set).leftJustified(TestSlot::kMeasuredSetWidth);
    s.MeasuredValue = QString::fromUtf8(measured).leftJustified(TestSlot::kMeasuredValueWidth);
    s.Passed = passed;
    s.Tested = true;
    s.ParamSecond = QString::fromUtf8(second).leftJustified(TestSlot::kParamSecondWidth);
    s.ParamThird = QString::fromUtf8(third).leftJustified(TestSlot::kParamThirdWidth);
    s.ParamTime = QString::fromUtf8(time).leftJustified(TestSlot::kParamTimeWidth);
    return s;
}

// Kind 0 with "*" placeholders fills the unused slots.
TestSlot emptySlot() {
    return slot(0, "*", "*", true, "", "", "");
}

// A test of the rice-cooker line at the given product number and clock, slots as given.
TestRecord test(const char* productNo, const char* clock, std::array<TestSlot, 6> items) {
    TestRecord t;
    t.corporation = QStringLiteral("华南电器有限公司");
    t.corporationNo = QStringLiteral("A01");
    t.testDate = QStringLiteral("20120315");
    t.testTime = QString::fromUtf8(clock);
    t.productName = QStringLiteral("电饭煲");
    t.productType = QStringLiteral("CFXB40-220V");
    t.productNo = QString::fromUtf8(productNo);
    t.productBarcode = QStringLiteral("BC123");
    t.testName = QStringLiteral("张三");
    t.lineNo = QStringLiteral("L3");
    t.orderNo = QStringLiteral("D77");
    t.checkNo = QStringLiteral("Q8");
    t.blockNum = QStringLiteral("500");
    // The key is built from the same company code, date, time and product number that the record
    // carries.
    t.mainId = TestRecord::keyOf(t.corporationNo, t.testDate, t.testTime, t.productNo);
    for (size_t s = 0; s < items.size(); ++s) {
        t.items[s] = TestRecord::itemOf(items[s]);
    }
    return t;
}

// Ground and power passed, withstand failed.
TestRecord firstTest() {
    return test("P100", "09:05:07",
                {slot(1, "25.0A", "85mΩ", true, "100mΩ", "", "3s"),
                 slot(3, "1500V", "18.00mA", false, "20.00mA", "", "3s"),
                 slot(5, "220V", "1500W", true, "1000W", "6000W", "4s"), emptySlot(), emptySlot(),
                 emptySlot()});
}

TestRecord secondTest() {
    return test("P101", "09:06:10",
                {slot(1, "25.0A", "60mΩ", true, "100mΩ", "", "3s"),
                 slot(2, "1000V", "500MΩ", true, "1MΩ", "", "2s"),
                 slot(6, "176V", "1.2A", true, "1.0A", "20.0A", "4s"), emptySlot(), emptySlot(),
                 emptySlot()});
}

TestRecord thirdTest() {
    return test("P102", "09:07:30",
                {slot(4, "242V", "0.80mA", false, "0.75mA", "", "3s"),
                 slot(2, "1000V", "480MΩ", true, "1MΩ", "", "2s"), emptySlot(), emptySlot(),
                 emptySlot(), emptySlot()});
}

// The tester stopped before the withstand item: it has no readings and did not pass.
TestRecord stoppedTest() {
    // A group kind of 3, not tested and not passed, with empty readings but the limits still set.
    TestSlot untested = slot(3, "", "", false, "20.00mA", "", "3s");
    untested.GroupKind = 3;
    untested.Tested = false;
    return test("P103", "09:08:00",
                {slot(1, "25.0A", "60mΩ", true, "100mΩ", "", "3s"), untested, emptySlot(),
                 emptySlot(), emptySlot(), emptySlot()});
}

// The record set is created only after the database is open, hence the optional; it is declared
// after db, so it is destroyed first.
class PendingTable : public testing::Test {
protected:
    PendingTable() {
        db.open(appDir.file(QStringLiteral("sendtmp.mdb")), Defaults::databasePassword());
        pending.emplace(db, QStringLiteral("record"));
    }
    void queue(const TestRecord& t) { RecordWriter::WritePending(*pending, t); }

    ShippedAppDir appDir;
    Database db;
    std::optional<RecordSet> pending;
};

} // namespace

// The block for one freshly queued test must match the golden file byte for byte.
TEST_F(PendingTable, OneTestJustQueuedGivesOneBlock) {
    queue(firstTest());
    EXPECT_EQ(TransferText::BuildTransferText(firstTest()), golden("one_record.wq"));
}

TEST_F(PendingTable, BothBuildersGiveTheSameBlockForTheSameTest) {
    for (const TestRecord& t : {firstTest(), secondTest(), thirdTest(), stoppedTest()}) {
        queue(t);
        // The pending builder, given a batch of one, must give the same bytes as the builder that
        // takes the record itself.
        EXPECT_EQ(TransferText::BuildTransferText(t),
                  TransferText::BuildPendingTransferText(*pending, 1))
            << t.productNo.toStdString();
    }
}

TEST_F(PendingTable, ABatchGivesOneBlockPerRowInRowOrderAndStopsOnTheLastRowUsed) {
    queue(firstTest());
    queue(secondTest());
    // Sampling fields are set only on the second row, so the golden file shows whether they reach
    // that row's block alone.
    pending->setField(QStringLiteral("SamplePro"), QStringLiteral("GB/T 2828.1"));
    pending->setField(QStringLiteral("SampleNum"), QStringLiteral("32"));
    pending->Update();
    queue(thirdTest());
    queue(firstTest());
    // Rows 1 to 3 form the batch; the fourth row repeats the first test and must stay out.
    pending->MoveFirst();
    EXPECT_EQ(TransferText::BuildPendingTransferText(*pending, 3), golden("three_records.wq"));
    // After the batch the current row is the third one, P102, not the row after it.
    EXPECT_EQ(pending->Fields(QStringLiteral("productno")).toString(), QStringLiteral("P102"));
}

TEST_F(PendingTable, ABatchLongerThanTheTableIsAnError) {
    queue(firstTest());
    queue(secondTest());
    pending->MoveFirst();
    // Two rows cannot fill a batch of three, so the build fails with NoCurrentRecord instead of
    // giving a short text.
    EXPECT_EQ(errorOf([&] { TransferText::BuildPendingTransferText(*pending, 3); }),
              ErrorNumber::NoCurrentRecord);
}

TEST(TransferText, RepeatedKindsTakeTheTwoSpareLinesAndAFourthRepeatIsLeftOutButStillJudged) {
    TestRecord record;
    record.mainId = QStringLiteral("B0220240601143000X-7");
    record.corporation = QStringLiteral("东方电子");
    record.corporationNo = QStringLiteral("B02");
    record.testDate = QStringLiteral("20240601");
    record.testTime = QStringLiteral("14:30:00");
    record.productName = QStringLiteral("吹风机");
    record.productType = QStringLiteral("HD-2000");
    record.productNo = QStringLiteral("X-7");
    record.testName = QStringLiteral("李四");
    record.lineNo = QStringLiteral("2");
    // Kind 3 appears three times and kind 1 twice, with the second ground reading failing; the
    // golden file fixes which readings get lines and how the record is judged.
    record.items = {TestRecord::Item{3, "1500V", "1.20mA", true, "3s", "", "5.00mA", ""},
                    TestRecord::Item{3, "1800V", "1.30mA", true, "3s", "", "5.00mA", ""},
                    TestRecord::Item{3, "3000V", "2.10mA", true, "60s", "", "10.00mA", ""},
                    TestRecord::Item{1, "25.0A", "70mΩ", true, "3s", "", "100mΩ", ""},
                    TestRecord::Item{1, "25.0A", "900mΩ", false, "3s", "", "100mΩ", ""},
                    TestRecord::Item{4, "242V", "0.20mA", true, "3s", "", "0.75mA", ""}};
    EXPECT_EQ(TransferText::render({record}), golden("withstand_repeats.wq"));
}

TEST(TransferText, ATextThatCodePage936CannotHoldIsAnError) {
    TestRecord record;
    record.productName = QStringLiteral("水壶\U0001F600");
    // A product name that code page 936 cannot encode makes render fail with EncodingFailed.
    EXPECT_EQ(errorOf([&] { TransferText::render({record}); }), ErrorNumber::EncodingFailed);
}

TEST(TransferFiles, ScramblingKeepsTheLengthAndScramblingTwiceGivesTheTextBack) {
    QByteArray every(256, '\0');
    for (int i = 0; i < 256; ++i) {
        every[i] = static_cast<char>(i);
    }
    // Every byte value, a golden text and empty text, each under three keys, including 0xFF and
    // 0x01.
    for (const QByteArray& text : {golden("three_records.wq"), every, QByteArray()}) {
        for (const quint8 key : {TransferKey::defaultKey(), quint8(0xFF), quint8(0x01)}) {
            const QByteArray scrambled = TransferFiles::ScrambleTransferFile(text, key);
            ASSERT_EQ(scrambled.size(), text.size());
            for (qsizetype i = 0; i < text.size(); ++i) {
                // Each byte is XORed with the key on its own, so the position does not change the
                // result.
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
    // The plain text goes to tmp.wq and its copy scrambled with 0x5A to tmp.dat.
    TransferFiles::write(appDir, text, 0x5A);
    EXPECT_EQ(readFile(appDir + QStringLiteral("tmp.wq")), text);
    EXPECT_EQ(readFile(appDir + QStringLiteral("tmp.dat")),
              TransferFiles::ScrambleTransferFile(text, 0x5A));
}

TEST(TransferFiles, AFolderThatCannotBeWrittenIsAnErrorAndTheOldFileStays) {
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    TransferFiles::write(appDir, QByteArrayLiteral("older\r\n"), 0x5A);
    // Read and execute only: no file in the folder can be created or replaced.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    {
        WithoutPermissionOverride unprivileged;
        EXPECT_EQ(errorOf([&] { TransferFiles::write(appDir, golden("one_record.wq"), 0x5A); }),
                  ErrorNumber::FileAccess);
    }
    // Write permission comes back so the old file can be checked and QTemporaryDir can remove the
    // folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile(appDir + QStringLiteral("tmp.dat")),
              TransferFiles::ScrambleTransferFile(QByteArrayLiteral("older\r\n"), 0x5A));
}

// A link planted at the name of the fresh copy (pointing at a file of someone else's, or at
// nothing) is never written through: the target stays as it was, and the transfer files land.
TEST(TransferFiles, ALinkAtTheNameOfTheFreshCopyIsNeverFollowed) {
    // Both a link to an existing file and a dangling link are tried.
    for (const bool targetExists : {true, false}) {
        QTemporaryDir dir;
        const QString appDir = dir.path() + QLatin1Char('/');
        const QString target = dir.filePath(QStringLiteral("elsewhere"));
        if (targetExists) {
            QFile other(target);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("kept\n");
        }
        for (const char* name : {"tmp.wq.new", "tmp.dat.new"}) {
            ASSERT_TRUE(QFile::link(target, appDir + QLatin1String(name)));
        }
        const QByteArray text = golden("one_record.wq");
        TransferFiles::write(appDir, text, 0x5A);
        EXPECT_EQ(readFile(appDir + QStringLiteral("tmp.wq")), text) << targetExists;
        // A dangling target must not be created by the write.
        EXPECT_EQ(QFile::exists(target), targetExists);
        if (targetExists) {
            EXPECT_EQ(readFile(target), QByteArray("kept\n"));
        }
    }
}

namespace {
// A null config means no file is written; an expected value of -1 means the setting is refused.
struct KeyCase {
    const char* name;
    const char* config;
    int expected; // -1: refused
};

class TransferKeyFromConfig : public testing::TestWithParam<KeyCase> {};
} // namespace

TEST_P(TransferKeyFromConfig, ReadsTheKeyFromConfigIni) {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    if (GetParam().config != nullptr) {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().config);
    }
    if (GetParam().expected < 0) {
        EXPECT_EQ(errorOf([&] { TransferKeySetting::fromConfig(config); }),
                  ErrorNumber::InvalidSetting);
    } else {
        EXPECT_EQ(TransferKeySetting::fromConfig(config), GetParam().expected);
    }
}

// Section and key names match in any case ("[Transfer]", "scramblekey"). Only decimal 0 to 255 is
// accepted; 256, -1, hex and letters give InvalidSetting. A missing file, a missing key or an
// empty value falls back to the default key.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferKeyFromConfig,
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
