/*
 * Tests how RemoteName builds the server file name of a test record: company code, test date and
 * product number followed by ".dat", with separators, line breaks and the characters : * ? " < > |
 * each turned into one underscore. It also checks a byte limit that keeps the product number, a
 * numbered suffix for a name already taken, and a ".part" temporary name. Each parameterized suite
 * reads its own table of inputs and whole expected names, and the suites share no state.
 */
#include "transfer/RemoteName.h"
#include "records/TestRecord.h"

#include <gtest/gtest.h>

// Only the company code, date and product number reach the name; the clock time inside mainId is
// left out.
TEST(RemoteName, CompanyCodeTestDateAndProductNumberOfTheFirstRecord) {
    TestRecord first;
    first.corporationNo = QStringLiteral("A01");
    first.testDate = QStringLiteral("20120315");
    first.productNo = QStringLiteral("P100");
    first.mainId = QStringLiteral("A0120120315090507P100");
    EXPECT_EQ(RemoteName::forRecord(first), QStringLiteral("A0120120315P100.dat"));
}

namespace {
// The name field only labels the case in gtest's output; expected is the whole file name for the
// date 20240601.
struct NameCase {
    const char* name;
    const char* corporationNo;
    const char* productNo;
    const char* expected;
};
class RemoteNameTexts : public testing::TestWithParam<NameCase> {};
} // namespace

// "../up" turns into ".._up", which keeps its dots but has no separator left, and "\r\n" turns
// into "__", so the product number cannot start a second server command; empty codes leave just
// the date.
TEST_P(RemoteNameTexts, OperatorTextsNeverLeaveTheFolderNorReachTheCommandLine) {
    EXPECT_EQ(RemoteName::of(QString::fromUtf8(GetParam().corporationNo),
                             QStringLiteral("20240601"), QString::fromUtf8(GetParam().productNo)),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteNameTexts,
    testing::Values(NameCase{"Chinese", "华南", "电饭煲-7", "华南20240601电饭煲-7.dat"},
                    NameCase{"Empty", "", "", "20240601.dat"},
                    NameCase{"Slash", "../up", "a/b", ".._up20240601a_b.dat"},
                    NameCase{"Backslash", "..\\up", "x", ".._up20240601x.dat"},
                    NameCase{"CommandInjection", "A01", "P1\r\nDELE x",
                             "A0120240601P1__DELE x.dat"},
                    NameCase{"WindowsReserved", "A:*?", "\"<>|", "A___20240601____.dat"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// A listed name blocks the plain name even when its case differs ("a0120120315p100.DAT"), so the
// comparison ignores case. With _2 taken the search stops at _3 and never reaches the taken _4; a
// name without an extension gets the suffix at its end.
TEST(RemoteName, ATakenNameGetsTheFirstFreeNumberBeforeItsExtension) {
    const QString name = QStringLiteral("A0120120315P100.dat");
    EXPECT_EQ(RemoteName::firstFree(name, {}), name);
    EXPECT_EQ(RemoteName::firstFree(name, {QStringLiteral("other.dat")}), name);
    EXPECT_EQ(RemoteName::firstFree(name, {name}), QStringLiteral("A0120120315P100_2.dat"));
    EXPECT_EQ(RemoteName::firstFree(name, {QStringLiteral("a0120120315p100.DAT"),
                                           QStringLiteral("A0120120315P100_2.dat"),
                                           QStringLiteral("A0120120315P100_4.dat")}),
              QStringLiteral("A0120120315P100_3.dat"));
    EXPECT_EQ(RemoteName::firstFree(QStringLiteral("plain"), {QStringLiteral("plain")}),
              QStringLiteral("plain_2"));
}

// The number is written as eight lowercase hex digits, so 0xBEEF gives "0000beef" and 1 gives
// "00000001"; ".part" ends the name, so no temporary name ends in ".dat".
TEST(RemoteName, TheTemporaryNameIsNotADatFile) {
    const QString temporary = RemoteName::temporary(QStringLiteral("A01.dat"), 0xBEEF);
    EXPECT_EQ(temporary, QStringLiteral("A01.dat.0000beef.part"));
    EXPECT_NE(RemoteName::temporary(QStringLiteral("A01.dat"), 1), temporary);
}

namespace {
struct LongName {
    const char* name;
    QString corporationNo;
    QString productNo;
    QString expected;
};
class RemoteNameLengths : public testing::TestWithParam<LongName> {};
} // namespace

// A scanner may hand over a product number of any length; the server's names are bounded.
TEST_P(RemoteNameLengths, ANameFitsTwoHundredBytesAndKeepsTheProductNumber) {
    const QString name =
        RemoteName::of(GetParam().corporationNo, QStringLiteral("20240601"), GetParam().productNo);
    EXPECT_EQ(name, GetParam().expected);
    // The limit is counted in UTF-8 bytes, not characters.
    EXPECT_LE(name.toUtf8().size(), RemoteName::kMaxBytes);
}

// The product number gets up to 196 bytes (200 less ".dat") and the company code and date take
// what is left. 300 A's with "P100" leave 192 bytes, all A's, so the date is lost. 100 Chinese
// characters of three bytes keep 65 (195 bytes), leaving one byte for "A". Sixty four-byte
// characters keep 49 (196 bytes) and drop the prefix, and no character is split at the cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteNameLengths,
    testing::Values(
        LongName{"LongCompanyCode", QString(300, QLatin1Char('A')), QStringLiteral("P100"),
                 QString(192, QLatin1Char('A')) + QStringLiteral("P100.dat")},
        LongName{"LongChineseProductNumber", QStringLiteral("A01"), QString(100, QChar(0x7535)),
                 QStringLiteral("A") + QString(65, QChar(0x7535)) + QStringLiteral(".dat")},
        LongName{"FourByteCharactersAtTheCut", QStringLiteral("A01"),
                 QString::fromUtf8("\xF0\x9D\x9F\x98").repeated(60),
                 QString::fromUtf8("\xF0\x9D\x9F\x98").repeated(49) + QStringLiteral(".dat")}),
    [](const testing::TestParamInfo<LongName>& info) { return std::string(info.param.name); });
