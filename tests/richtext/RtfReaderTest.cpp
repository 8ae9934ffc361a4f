/*
 * Checks RtfReader::read on small RTF inputs: the plain text it produces, and the Outcome it
 * reports for complete, cut-short and non-RTF input. It also checks the formats, alignment,
 * spacing and table marks it records on blocks and runs. A parameterised suite compares whole
 * texts, while the separate tests inspect the runs of the first block or the list of blocks.
 */
#include "richtext/RtfReader.h"

#include <gtest/gtest.h>

namespace {

using Outcome = RtfReader::Outcome;
using Format = RichDocument::Format;

// One text case holds the input bytes and the plain text they must read as. Its outcome defaults
// to Complete, so only the cut-short and non-RTF cases state one.
struct TextCase {
    const char* name;
    QByteArray rtf;
    QString text;
    Outcome outcome = Outcome::Complete;
};

// GoogleTest calls this to print a parameter, so a failure names the case instead of dumping its
// bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class RtfReaderText : public testing::TestWithParam<TextCase> {};

// Turns a UTF-16 literal into a QString, for expected texts with non-ASCII characters.
QString u(const char16_t* text) {
    return QString::fromUtf16(text);
}

} // namespace

TEST_P(RtfReaderText, ReadsTheBodyText) {
    const TextCase& c = GetParam();
    const RtfReader::Result result = RtfReader::read(c.rtf);
    EXPECT_EQ(result.outcome, c.outcome);
    // The streamed text shows what was actually read when the comparison fails.
    EXPECT_EQ(result.document.plainText(), c.text) << result.document.plainText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Documents, RtfReaderText,
    testing::Values(
        TextCase{"ParagraphsEndAtPar", "{\\rtf1 Hello\\par World}", "Hello\nWorld"},
        TextCase{"LineBreaksInTheFileMeanNothing", "{\\rtf1 Hel\r\nlo}", "Hello"},
        TextCase{"BackslashBeforeALineBreakIsAParagraph", "{\\rtf1 a\\\nb}", "a\nb"},
        TextCase{"OneBlankEndsAControlWordAndIsDropped", "{\\rtf1\\b  two}", " two"},
        TextCase{"GbkEscapes", "{\\rtf1\\ansi\\ansicpg936 \\'b2\\'e2\\'ca\\'d4}", u(u"测试")},
        TextCase{"GbkEscapesInCapitals", "{\\rtf1 \\'B2\\'E2}", u(u"测")},
        TextCase{"RawGbkBytes", "{\\rtf1 \xb2\xe2\xca\xd4!}", u(u"测试!")},
        TextCase{"GbkTrailByteThatIsABackslash", "{\\rtf1 \\'81\\'5c\\'81\\'7b}", u(u"乗亄")},
        TextCase{"GbkPairAcrossAControlWordThatChangesNothing", "{\\rtf1 \\'b2\\ansi \\'e2}",
                 u(u"测")},
        TextCase{"BrokenGbkShowsAReplacement", "{\\rtf1 a\\'ffb}", u(u"a\uFFFDb")},
        TextCase{"UnicodeWithFallback", "{\\rtf1 a\\u27979?b}", u(u"a测b")},
        TextCase{"NegativeUnicode", "{\\rtf1 \\u-255?}", u(u"！")},
        TextCase{"SurrogatePair", "{\\rtf1 \\u-10179?\\u-8704?}", u(u"\U0001F600")},
        TextCase{"FallbackOfTwoEscapedBytes", "{\\rtf1\\uc2 \\u27979\\'b2\\'e2x}", u(u"测x")},
        TextCase{"FallbackCountsAControlWordAsOne", "{\\rtf1\\uc2 \\u27979\\'b2\\bullet x}",
                 u(u"测x")},
        TextCase{"NoFallback", "{\\rtf1\\uc0 \\u27979 x}", u(u"测x")},
        TextCase{"FallbackEndsAtTheGroupEnd", "{\\rtf1 {\\uc3 \\u27979?}b}", u(u"测b")},
        TextCase{"FallbackLengthBelongsToItsGroup", "{\\rtf1 {\\uc2 x}\\u27979?y}", u(u"x测y")},
        TextCase{"NestedGroups", "{\\rtf1 a{b{c{d}e}f}g}", "abcdefg"},
        TextCase{"StarredDestinationIsSkipped", "{\\rtf1 a{\\*\\unknown hidden{deeper}}b}", "ab"},
        TextCase{"UnknownControlWordKeepsItsText", "{\\rtf1 {\\unknown kept}}", "kept"},
        TextCase{"FontTableStyleSheetAndInfoAreSkipped",
                 "{\\rtf1{\\fonttbl{\\f0\\fnil Arial;}}{\\stylesheet{\\s0 Normal;}}"
                 "{\\info{\\title T}{\\author A}}body}",
                 "body"},
        TextCase{"BinaryDataMayHoldBraces", "{\\rtf1{\\pict\\bin3 }{\\}a}", "a"},
        TextCase{"BinaryLongerThanTheFile", "{\\rtf1 a{\\pict\\bin999 xyz", "a",
                 Outcome::Incomplete},
        TextCase{"FieldShowsItsResultOnly",
                 "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt shown}}}", "shown"},
        TextCase{"EscapedSpecials", "{\\rtf1 a\\\\b\\{c\\}}", "a\\b{c}"},
        TextCase{"TabLineAndSymbols", "{\\rtf1 a\\tab b\\line c\\~d\\-e\\_f}",
                 u(u"a\tb\u2028c\u00A0de\u2011f")},
        TextCase{"NamedCharacters",
                 "{\\rtf1\\emdash\\endash\\bullet\\lquote\\rquote"
                 "\\ldblquote\\rdblquote}",
                 u(u"—–•‘’“”")},
        TextCase{"ControlCharactersAreDropped",
                 QByteArray("{\\rtf1 a") + QByteArray("\x01\x00", 2) + "b\\'07c}", "abc"},
        TextCase{"TableRowsAreRowsOfCells",
                 "{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row"
                 "\\trowd\\cellx1000\\cellx2000\\pard\\intbl C\\cell D\\cell\\row"
                 "\\pard after\\par}",
                 "A\tB\nC\tD\nafter"},
        TextCase{"AParagraphInACellBreaksTheLine",
                 "{\\rtf1\\trowd\\cellx1000\\pard\\intbl a\\par b\\cell\\row}", u(u"a\u2028b")},
        TextCase{"ARowWithoutItsEndIsKept", "{\\rtf1\\intbl A\\cell B}", "A\tB"},
        TextCase{"EmptyParagraphsAreKept", "{\\rtf1 a\\par\\par b}", "a\n\nb"},
        TextCase{"TextAfterTheEndIsIgnored", "{\\rtf1 a}b{c}", "a"},
        TextCase{"LeadingBlanksBeforeTheHeader", "  \r\n{\\rtf1 a}", "a"},
        TextCase{"CutShort", "{\\rtf1 abc\\par de", "abc\nde", Outcome::Incomplete},
        TextCase{"CutInsideAnEscape", "{\\rtf1 a\\'b", "a", Outcome::Incomplete},
        TextCase{"CutAfterABackslash", "{\\rtf1 a\\", "a", Outcome::Incomplete},
        TextCase{"NotRtf", "Hello", "", Outcome::NotRtf},
        TextCase{"Empty", "", "", Outcome::NotRtf}));

TEST(RtfReader, CharacterFormatsFollowTheirGroups) {
    const RtfReader::Result result =
        RtfReader::read("{\\rtf1 a{\\b b{\\i c}}\\ul d\\ul0 e\\uld f\\ulnone g{\\b\\plain h}}");
    ASSERT_EQ(result.document.blocks.size(), 1);
    const QList<RichDocument::Run>& runs = result.document.blocks.first().cells.first();
    const Format plain;
    Format bold;
    bold.bold = true;
    Format boldItalic = bold;
    boldItalic.italic = true;
    Format underline;
    underline.underline = true;
    const QList<RichDocument::Run> expected = {{"a", plain},     {"b", bold},  {"c", boldItalic},
                                               {"d", underline}, {"e", plain}, {"f", underline},
                                               {"gh", plain}};
    EXPECT_EQ(runs, expected);
}

TEST(RtfReader, FontSizesAreHalfPointsWithinSaneBounds) {
    const RtfReader::Result result =
        RtfReader::read("{\\rtf1 a\\fs36 b{\\fs21 c}\\fs0 d\\fs99999 e\\fs f}");
    const QList<RichDocument::Run>& runs = result.document.blocks.first().cells.first();
    ASSERT_EQ(runs.size(), 6);
    // Sizes are half-points, with 12 points when none is set. \fs36 gives 18 and \fs21 gives 10.5.
    // \fs0 and a bare \fs both fall back to 12, and \fs99999 is capped at 1638.
    const double expected[] = {12, 18, 10.5, 12, 1638, 12};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(runs.at(i).format.points, expected[i]) << i;
    }
}

TEST(RtfReader, ColoursComeFromTheColourTable) {
    const RtfReader::Result result =
        RtfReader::read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                        "\\cf2 x\\cf1 y\\cf0 z\\cf9 w}");
    const QList<RichDocument::Run>& runs = result.document.blocks.first().cells.first();
    // \cf0 and \cf9, which has no entry, both give an invalid colour, so z and w merge and only
    // three runs remain. \cf1 is red and \cf2 is blue because entry 0 is the empty one.
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs.at(0).text, QStringLiteral("x"));
    EXPECT_EQ(runs.at(0).format.colour, QColor(0, 0, 255));
    EXPECT_EQ(runs.at(1).format.colour, QColor(255, 0, 0));
    EXPECT_EQ(runs.at(2).text, QStringLiteral("zw"));
    EXPECT_FALSE(runs.at(2).format.colour.isValid());
}

TEST(RtfReader, ParagraphAlignmentLastsUntilPard) {
    const RtfReader::Result result =
        RtfReader::read("{\\rtf1\\qc title\\par body\\par\\pard left\\par\\qr r\\par\\qj j}");
    const QList<RichDocument::Alignment> expected = {
        RichDocument::Alignment::Centre, RichDocument::Alignment::Centre,
        RichDocument::Alignment::Left, RichDocument::Alignment::Right,
        RichDocument::Alignment::Justify};
    // \qc holds for both paragraphs before \pard. The final j has no \par yet still becomes a
    // block, which makes five blocks.
    ASSERT_EQ(result.document.blocks.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.document.blocks.at(i).alignment, expected.at(i)) << i;
    }
}

TEST(RtfReader, TableRowsAreMarkedAndKeepCellFormats) {
    const RtfReader::Result result = RtfReader::read(
        "{\\rtf1 before\\par\\trowd\\cellx1\\cellx2\\pard\\intbl{\\b A}\\cell B\\cell\\row}");
    // The paragraph before the row stays an ordinary block. The whole row is a single block with
    // tableRow set and one run list per cell.
    ASSERT_EQ(result.document.blocks.size(), 2);
    EXPECT_FALSE(result.document.blocks.at(0).tableRow);
    const RichDocument::Block& row = result.document.blocks.at(1);
    EXPECT_TRUE(row.tableRow);
    ASSERT_EQ(row.cells.size(), 2);
    // The bold group inside the first cell does not reach the second cell.
    EXPECT_TRUE(row.cells.at(0).first().format.bold);
    EXPECT_FALSE(row.cells.at(1).first().format.bold);
}

TEST(RtfReader, NestingBeyondTheLimitStopsReadingWithWhatCameBefore) {
    const QByteArray deep = "{\\rtf1 kept" + QByteArray(RtfReader::kMaxDepth * 4, '{') + "lost";
    // Groups opened beyond kMaxDepth stop reading, so the result is Incomplete and holds only the
    // text read before them.
    const RtfReader::Result result = RtfReader::read(deep);
    EXPECT_EQ(result.outcome, Outcome::Incomplete);
    EXPECT_EQ(result.document.plainText(), QStringLiteral("kept"));

    // The outer {\rtf1 group counts toward the limit, so kMaxDepth - 1 inner groups make exactly
    // kMaxDepth levels, which still read as Complete.
    const QByteArray allowed = "{\\rtf1 " + QByteArray(RtfReader::kMaxDepth - 1, '{') + "x" +
                               QByteArray(RtfReader::kMaxDepth, '}');
    const RtfReader::Result fine = RtfReader::read(allowed);
    EXPECT_EQ(fine.outcome, Outcome::Complete);
    EXPECT_EQ(fine.document.plainText(), QStringLiteral("x"));
}

TEST(RtfReader, ParagraphSpacingAndIndentLastUntilPard) {
    const RtfReader::Result result =
        RtfReader::read("{\\rtf1\\sb240\\sa120\\li360 a\\par b\\par\\pard\\sa-5 c}");
    ASSERT_EQ(result.document.blocks.size(), 3);
    // Spacing holds the raw \sb, \sa and \li values in twips, and it is kept for every paragraph
    // until \pard.
    const RichDocument::Spacing set{240, 120, 360};
    EXPECT_EQ(result.document.blocks.at(0).spacing, set);
    EXPECT_EQ(result.document.blocks.at(1).spacing, set);
    // After \pard the negative \sa-5 leaves the spacing at its default.
    EXPECT_EQ(result.document.blocks.at(2).spacing, RichDocument::Spacing{});
}
