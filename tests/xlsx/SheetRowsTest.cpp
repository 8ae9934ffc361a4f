/*
 * Checks how SheetRows::parse numbers rows. A row without r takes the number after the previous
 * row. At the int maximum the count stays put instead of overflowing, so the next unnumbered row
 * merges into that row.
 */
#include "xlsx/SheetRows.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

} // namespace

TEST(SheetRows, RowsWithoutNumbersFollowTheRowBeforeAndStayOnTheLargestNumber) {
    const int largest = std::numeric_limits<int>::max();
    const SheetRows::Rows rows = SheetRows::parse(
        "<worksheet " + kMain +
            "><sheetData><row r=\"7\"><c r=\"A7\"><v>1</v></c></row><row><c><v>2</v></c></row>"
            "<row r=\"2147483647\"><c r=\"A2147483647\"><v>3</v></c></row>"
            "<row><c r=\"B1\"><v>4</v></c></row></sheetData></worksheet>",
        {});
    EXPECT_EQ(rows.value(7).value("A"), "1");
    EXPECT_EQ(rows.value(8).value("A"), "2");
    EXPECT_EQ(rows.value(largest).value("A"), "3");
    // The cell's own r says B1, yet it lands in the row its row element was given.
    EXPECT_EQ(rows.value(largest).value("B"), "4");
    EXPECT_EQ(rows.keys(), (QList<int>{7, 8, largest}));
}
