/*
 * Checks CsvWriter field by field and RecordCsvExport end to end. Each field case gives an input
 * text and the exact bytes expected, covering quoting, doubled quotes, kept spaces and a leading '
 * prefix. The record tests export records holding commas, quotes and line breaks through a
 * RecordFileSource query. They then read the file back with Python's csv module, so the output is
 * judged by an independent reader.
 */
#include "PythonCsv.h"
#include "RecordFile.h"
#include "common/AppError.h"
#include "query/CsvWriter.h"
#include "query/RecordCsvExport.h"
#include "query/RecordFileSource.h"
#include "settings/Defaults.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// name labels the case, field is the input, and written is the exact bytes expected between the
// byte-order mark and ,x\r\n.
struct FieldCase {
    const char* name;
    const char* field;
    const char* written;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

// Quoting happens only for a comma, quote, CR or LF. A leading =, +, -, @, tab or CR gets a '
// prefix, and the result is still quoted when it contains a quote or CR, as in the HYPERLINK and
// \r=1 cases.
const FieldCase kFields[] = {
    {"Plain", "电饭煲", "电饭煲"},
    {"Empty", "", ""},
    {"Comma", "a,b", "\"a,b\""},
    {"Quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
    {"LineFeed", "two\nlines", "\"two\nlines\""},
    {"CarriageReturn", "end\r", "\"end\r\""},
    {"SpacesKept", " padded ", " padded "},
    {"FormulaNeutralised", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
    {"PlusNeutralised", "+86138", "'+86138"},
    {"MinusNeutralised", "-5", "'-5"},
    {"AtNeutralised", "@SUM(A1)", "'@SUM(A1)"},
    {"TabNeutralised", "\t=1", "'\t=1"},
    {"CarriageReturnNeutralised", "\r=1", "\"'\r=1\""},
    {"FormulaSignInsideKept", "A-1=2", "A-1=2"},
};

class CsvFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(CsvFieldTest, IsQuotedOnlyWhenItMustBe) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    CsvWriter csv(out);
    csv.field(QString::fromUtf8(GetParam().field));
    csv.field(QStringLiteral("x"));
    csv.endRow();
    csv.finish();
    // The output starts with the UTF-8 byte-order mark, and each row ends with CRLF.
    EXPECT_EQ(out.data(), QByteArray("\xEF\xBB\xBF") + GetParam().written + ",x\r\n");
}

INSTANTIATE_TEST_SUITE_P(Rfc4180, CsvFieldTest, testing::ValuesIn(kFields),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CsvWriterTest, AWriteTheDeviceRefusesIsReported) {
    QBuffer out;
    // A read-only buffer refuses writes; field and endRow do not throw here, and finish reports
    // the failure as AppError.
    out.open(QIODevice::ReadOnly);
    CsvWriter csv(out);
    csv.field(QStringLiteral("x"));
    csv.endRow();
    EXPECT_THROW(csv.finish(), AppError);
}

class RecordCsvTest : public testing::Test {
protected:
    void SetUp() override {
        // The names hold a quote, a comma and CRLF, and the first barcode holds a comma, so the
        // export must quote them to survive the round trip.
        file.add({{"1", "电饭煲 \"特价\", 二号", "A1", "P1", "BC,1", "20240301", true},
                  {"2", "多行\r\n第二行", "A1", "P2", "BC-2", "20240302", false},
                  {"3", "电水壶", "A2", "P3", "BC-3", "20240303", true}});
        source.open(file.path());
    }

    QJsonArray exported(const QueryConditions& conditions) {
        const QString path = file.sibling(QStringLiteral("out.csv"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        RecordCsvExport::write(*source.find(conditions), out);
        out.close();
        const PythonCsv read = PythonCsv::read(path);
        EXPECT_TRUE(read.byteOrderMark);
        return read.rows;
    }

    RecordFile file;
    RecordFileSource source{Defaults::databasePassword()};
};

TEST_F(RecordCsvTest, EveryColumnOfEveryRecordReadsBackIntact) {
    const QJsonArray rows = exported(QueryConditions{});
    // A header row plus three records, each 66 columns wide.
    ASSERT_EQ(rows.size(), 4);
    const QJsonArray header = rows[0].toArray();
    ASSERT_EQ(header.size(), 66);
    EXPECT_EQ(header[0].toString(), QStringLiteral("mainid"));
    EXPECT_EQ(header[8].toString(), QStringLiteral("productbarcode"));
    EXPECT_EQ(header[65].toString(), QStringLiteral("third6"));
    const QStringList names = {QStringLiteral("电饭煲 \"特价\", 二号"),
                               QStringLiteral("多行\r\n第二行"), QStringLiteral("电水壶")};
    for (int i = 1; i <= 3; ++i) {
        const QJsonArray row = rows[i].toArray();
        ASSERT_EQ(row.size(), 66);
        EXPECT_EQ(row[0].toString(), QString::number(i));
        EXPECT_EQ(row[5].toString(), names[i - 1]);
    }
    EXPECT_EQ(rows[1].toArray()[8].toString(), QStringLiteral("BC,1"));
    // Record 2 was added with false, which column 14 shows as 0.
    EXPECT_EQ(rows[2].toArray()[14].toString(), QStringLiteral("0"));
}

TEST_F(RecordCsvTest, OnlyTheRecordsFoundAreExported) {
    QueryConditions conditions;
    conditions.productType = QStringLiteral("A1");
    // Type A1 together with allPass false matches only record 2.
    conditions.allPass = false;
    const QJsonArray rows = exported(conditions);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].toArray()[0].toString(), QStringLiteral("2"));
}

} // namespace
