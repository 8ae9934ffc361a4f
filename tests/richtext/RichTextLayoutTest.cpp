/*
 * Checks that RichTextLayout::fill turns a document read by RtfReader into a QTextDocument. It
 * keeps paragraph alignment, spacing, run fonts and colours, and it gathers consecutive table rows
 * into one QTextTable placed between the ordinary paragraphs around it.
 */
#include "richtext/RichTextLayout.h"
#include "richtext/RtfReader.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

TEST(RichTextLayout, ParagraphsKeepAlignmentAndRunFormats) {
    QTextDocument target;
    RichTextLayout::fill(
        target, RtfReader::read(
                    "{\\rtf1{\\colortbl;\\red192\\green0\\blue0;}\\qc\\sa240\\b\\fs36 Title\\par"
                    "\\pard\\plain plain {\\i\\cf1 note}}")
                    .document);
    const QTextBlock title = target.firstBlock();
    EXPECT_EQ(title.text(), QStringLiteral("Title"));
    EXPECT_EQ(title.blockFormat().alignment(), Qt::AlignHCenter);
    // \fs counts half-points, so \fs36 gives 18 points.
    EXPECT_EQ(title.begin().fragment().charFormat().fontPointSize(), 18);
    EXPECT_EQ(title.blockFormat().bottomMargin(), 16) << "240 twips at 15 twips a pixel";
    const QTextBlock body = title.next();
    EXPECT_EQ(body.text(), QStringLiteral("plain note"));
    // \pard resets paragraph properties, so the centring of the title does not carry over to this
    // paragraph.
    EXPECT_EQ(body.blockFormat().alignment(), Qt::AlignLeft);
    // The first fragment is "plain " in the plain format, and stepping the iterator once reaches
    // the italic group.
    const QTextFragment note = (++body.begin()).fragment();
    EXPECT_EQ(note.text(), QStringLiteral("note"));
    EXPECT_TRUE(note.charFormat().fontItalic());
    // Entry 0 of the colour table is empty, so \cf1 picks the first listed colour.
    EXPECT_EQ(note.charFormat().foreground().color(), QColor(192, 0, 0));
}

TEST(RichTextLayout, ConsecutiveRowsBecomeOneTableAsWideAsItsWidestRow) {
    QTextDocument target;
    RichTextLayout::fill(target, RtfReader::read("{\\rtf1 before\\par"
                                                 "\\intbl a\\cell b\\cell\\row"
                                                 "\\intbl c\\cell d\\cell e\\cell\\row"
                                                 "\\pard after\\par}")
                                     .document);
    QList<QTextTable*> tables;
    for (QTextFrame* frame : target.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            tables.append(table);
        }
    }
    // The two rows sit next to each other, so they must yield one table and not two.
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables.first()->rows(), 2);
    // The rows have two and three cells, yet the single table is three columns wide, and cellAt(1,
    // 2) is the extra cell of the second row.
    EXPECT_EQ(tables.first()->columns(), 3);
    EXPECT_EQ(tables.first()->cellAt(1, 2).firstCursorPosition().block().text(),
              QStringLiteral("e"));
    EXPECT_EQ(target.firstBlock().text(), QStringLiteral("before"));
    EXPECT_EQ(target.lastBlock().text(), QStringLiteral("after"));
}
