#include "xlsx/SheetScanner.h"
#include "common/AppError.h"
#include "xlsx/FormattedRow.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct ScanCase {
    const char* name;
    QByteArray xml;
    qint64 lastRow;
    QByteArray beforeCut;
    QByteArray fromCut;
    QByteArray prefix;
};

const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

class SheetScannerCases : public testing::TestWithParam<ScanCase> {};

} // namespace

TEST_P(SheetScannerCases, FindsWhereNewRowsGoAndTheLastRowWithACell) {
    const ScanCase& c = GetParam();
    SheetScanner scanner;
    // Fed in small pieces, as the inflater hands them over.
    for (qsizetype at = 0; at < c.xml.size(); at += 7) {
        scanner.feed(QByteArrayView(c.xml).sliced(at, std::min<qsizetype>(7, c.xml.size() - at)));
    }
    scanner.finish();
    EXPECT_EQ(scanner.lastRow(), c.lastRow);
    EXPECT_EQ(c.xml.left(scanner.usedRowsEnd()).right(c.beforeCut.size()), c.beforeCut);
    EXPECT_EQ(c.xml.mid(scanner.tailStart()).left(c.fromCut.size()), c.fromCut);
    EXPECT_EQ(scanner.prefix(), c.prefix);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetScannerCases,
    testing::Values(
        ScanCase{"plain",
                 "<worksheet " + kMain +
                     "><sheetData><row r=\"1\"><c r=\"A1\"/></row></sheetData>"
                     "<pageMargins/></worksheet>",
                 1, "</row>", "</sheetData><pageMargins/>", ""},
        ScanCase{
            "empty_tag_with_prefix",
            "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<x:dimension ref=\"A1\"/><x:sheetData/><x:pageMargins/></x:worksheet>",
            0, "<x:dimension ref=\"A1\"/>", "<x:pageMargins/>", "x:"},
        ScanCase{"rows_without_numbers_count_on",
                 "<worksheet " + kMain +
                     "><sheetData><row r=\"4\"><c/></row><row><c/></row>"
                     "</sheetData></worksheet>",
                 5, "</row>", "</sheetData></worksheet>", ""},
        // Numbers as the row reader takes them: an empty one is none, so the row after it is the
        // second; blanks around one are not part of it.
        ScanCase{"an_empty_row_number_counts_on_too",
                 "<worksheet " + kMain +
                     "><sheetData><row r=\"\"><c/></row><row><c/></row>"
                     "</sheetData></worksheet>",
                 2, "</row>", "</sheetData></worksheet>", ""},
        ScanCase{"blanks_around_a_row_number",
                 "<worksheet " + kMain +
                     "><sheetData><row r=\" 7\t\"><c/></row></sheetData></worksheet>",
                 7, "</row>", "</sheetData></worksheet>", ""},
        // New rows go in front of rows that only carry formatting, so that numbers keep rising.
        ScanCase{"formatted_rows_without_cells_stay_behind_new_rows",
                 "<worksheet " + kMain +
                     "><sheetData><row r=\"2\"><c/></row>"
                     "<row r=\"9\" ht=\"30\" customHeight=\"1\"/></sheetData></worksheet>",
                 2, "<c/></row>", "<row r=\"9\" ht=", ""},
        ScanCase{"only_formatted_rows",
                 "<worksheet " + kMain +
                     "><sheetData><row r=\"3\" ht=\"30\"></row></sheetData></worksheet>",
                 0, "<sheetData>", "<row r=\"3\"", ""},
        // A number beyond any sheet is still the last row, so that an append refuses to go on
        // from it instead of writing rows above it.
        ScanCase{"row_number_with_more_digits_than_any_integer",
                 "<worksheet " + kMain +
                     "><sheetData><row r=\"99999999999999999999\"><c/></row></sheetData>"
                     "</worksheet>",
                 SheetScanner::kRowCeiling, "</row>", "</sheetData>", ""},
        ScanCase{"rows_counted_on_from_the_largest_number_do_not_overflow",
                 "<worksheet " + kMain +
                     "><sheetData><row r=\"9223372036854775807\"><c/></row><row><c/></row>"
                     "</sheetData></worksheet>",
                 SheetScanner::kRowCeiling + 1, "</row>", "</sheetData>", ""}),
    [](const testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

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

// New rows would go into the first, below no rows, while the second already holds rows 1 and 2.
TEST(SheetScanner, ASheetWithASecondRowDataElementIsRefused) {
    SheetScanner twice;
    EXPECT_THROW(
        {
            twice.feed("<worksheet " + kMain +
                       "><sheetData/><sheetData><row r=\"1\"><c/></row><row r=\"2\"><c/></row>"
                       "</sheetData></worksheet>");
            twice.finish();
        },
        AppError);
}

namespace {

struct FillCase {
    const char* name;
    QByteArray tail;
    // What the row becomes with the cells "<c/>", and what of the tail is left behind it.
    QByteArray filled;
    QByteArray rest;
    std::optional<quint32> number;
    QByteArray cellStyle;
};

class FormattedRowCases : public testing::TestWithParam<FillCase> {};

} // namespace

TEST_P(FormattedRowCases, FillsTheRowAtTheFrontOfATailInPlace) {
    const FillCase& c = GetParam();
    const std::optional<FormattedRow> row = FormattedRow::first(c.tail);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->filledAs(7, "<c/>"), c.filled);
    EXPECT_EQ(c.tail.mid(row->end()), c.rest);
    EXPECT_EQ(row->number(), c.number);
    EXPECT_EQ(row->cellStyle(), c.cellStyle);
}

INSTANTIATE_TEST_SUITE_P(
    Tails, FormattedRowCases,
    testing::Values(
        FillCase{"empty_element", "<row r=\"9\" ht=\"30\"/><row r=\"12\"/></sheetData>",
                 "<row r=\"9\" ht=\"30\"><c/></row>", "<row r=\"12\"/></sheetData>", 9, ""},
        FillCase{"start_and_end_tag_with_style",
                 "<row r=\"4\" customFormat=\"1\" s=\"2\"></row></sheetData><pageMargins/>",
                 "<row r=\"4\" customFormat=\"1\" s=\"2\"><c/></row>", "</sheetData><pageMargins/>",
                 4, "2"},
        FillCase{"style_without_custom_format_is_not_the_cells",
                 "<row r=\"4\" s=\"2\" customFormat=\"false\"></row></sheetData>",
                 "<row r=\"4\" s=\"2\" customFormat=\"false\"><c/></row>", "</sheetData>", 4, ""},
        // A row whose number cannot be read is no row an append may fill with its cells.
        FillCase{"unreadable_number_is_one_no_append_reaches",
                 "<row r=\"9223372036854775807\"/><row/></sheetData>",
                 "<row r=\"9223372036854775807\"><c/></row>", "<row/></sheetData>",
                 std::numeric_limits<quint32>::max(), ""},
        FillCase{"empty_number_is_one_no_append_reaches", "<row r=\"\"/></sheetData>",
                 "<row r=\"\"><c/></row>", "</sheetData>", std::numeric_limits<quint32>::max(), ""},
        // A row without a number is filled as the row the append gives it: the row it follows
        // may have a larger number than the last one, so its own count is not that row's.
        FillCase{"prefix_blanks_and_no_number", "\n  <x:row ht=\"30\" />\n</x:sheetData>",
                 "\n  <x:row r=\"7\" ht=\"30\" ><c/></x:row>", "\n</x:sheetData>", std::nullopt,
                 ""}),
    [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST(FormattedRow, ATailThatDoesNotStartWithARowHasNone) {
    EXPECT_FALSE(FormattedRow::first("</sheetData><pageMargins/></worksheet>"));
    EXPECT_FALSE(FormattedRow::first("<pageMargins/></worksheet>"));
}
