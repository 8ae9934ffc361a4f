/*
 * Checks that SheetScanner finds three things in a worksheet's XML: where the row data ends, where
 * the text after it resumes, and the last row number that holds a cell. It also reports the
 * namespace prefix the sheet's elements use. Each case feeds the XML in seven-byte pieces, calls
 * finish, and then compares the few bytes on either side of the two offsets rather than the raw
 * numbers. A sheet with no sheetData element, or one that is not well formed, must make the
 * scanner throw AppError.
 */
#include "records/SheetScanner.h"
#include "common/AppError.h"

#include <gtest/gtest.h>

namespace {

// beforeCut must be the text that ends exactly at rowDataEnd, and fromCut the text that starts at
// afterRowData. prefix is the element prefix expected, empty when the default namespace is
// declared.
struct ScanCase {
    const char* name;
    QByteArray xml;
    qint64 lastRow;
    QByteArray beforeCut;
    QByteArray fromCut;
    QByteArray prefix;
};

// Spliced into the cases whose elements carry no prefix, so the scanner sees the spreadsheet
// namespace as the default one.
const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

class SheetScannerCases : public testing::TestWithParam<ScanCase> {};

} // namespace

TEST_P(SheetScannerCases, FindsTheEndOfTheRowDataAndTheLastRowWithACell) {
    const ScanCase& c = GetParam();
    SheetScanner scanner;
    // Fed in small pieces, as the inflater hands them over.
    for (qsizetype at = 0; at < c.xml.size(); at += 7) {
        scanner.feed(QByteArrayView(c.xml).sliced(at, std::min<qsizetype>(7, c.xml.size() - at)));
    }
    scanner.finish();
    EXPECT_EQ(scanner.lastRow(), c.lastRow);
    // left(rowDataEnd) keeps the bytes in front of the cut, and right() takes their tail. In
    // "plain" that tail is "</row>", so the cut falls before "</sheetData>".
    EXPECT_EQ(c.xml.left(scanner.rowDataEnd()).right(c.beforeCut.size()), c.beforeCut);
    EXPECT_EQ(c.xml.mid(scanner.afterRowData()).left(c.fromCut.size()), c.fromCut);
    EXPECT_EQ(scanner.prefix(), c.prefix);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetScannerCases,
    testing::Values(
        ScanCase{"plain",
                 "<worksheet " + kMain +
                     "><sheetData><row r=\"1\"><c r=\"A1\"/></row></sheetData>"
                     "<pageMargins/></worksheet>",
                 1, "</row>", "<pageMargins/>", ""},
        ScanCase{
            "empty_tag_with_prefix",
            "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<x:dimension ref=\"A1\"/><x:sheetData/><x:pageMargins/></x:worksheet>",
            0, "<x:dimension ref=\"A1\"/>", "<x:pageMargins/>", "x:"},
        ScanCase{"rows_without_numbers_count_on",
                 "<worksheet " + kMain +
                     "><sheetData><row r=\"4\"><c/></row><row><c/></row>"
                     "</sheetData></worksheet>",
                 5, "</row>", "</worksheet>", ""},
        ScanCase{"formatted_rows_without_cells_are_not_used",
                 "<worksheet " + kMain +
                     "><sheetData><row r=\"2\"><c/></row>"
                     "<row r=\"9\" ht=\"30\" customHeight=\"1\"/></sheetData></worksheet>",
                 2, "customHeight=\"1\"/>", "</worksheet>", ""}),
    [](const testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

// noRows lacks sheetData entirely, and broken never closes it. Either feed or finish may throw for
// broken, so both calls sit inside EXPECT_THROW.
TEST(SheetScanner, ASheetWithoutRowDataOrNotWellFormedIsRefused) {
    SheetScanner noRows;
    noRows.feed("<worksheet " + kMain + "/>");
    EXPECT_THROW(noRows.finish(), AppError);
    SheetScanner broken;
    EXPECT_THROW(
        {
            broken.feed("<worksheet><sheetData></worksheet>");
            broken.finish();
        },
        AppError);
}
