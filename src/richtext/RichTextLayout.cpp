/*
 * Renders a RichDocument into a QTextDocument for display. `fill` walks the blocks in order. It
 * gathers each run of consecutive table rows into one QTextTable and turns every other block into
 * a paragraph with its alignment, its twip spacing converted to pixels, and its runs inserted with
 * their character formats.
 */
#include "richtext/RichTextLayout.h"

#include "common/Twips.h"
#include "richtext/RichDocument.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>

namespace {

using Block = RichDocument::Block;

Qt::Alignment alignmentOf(RichDocument::Alignment alignment) {
    switch (alignment) {
    case RichDocument::Alignment::Centre:
        return Qt::AlignHCenter;
    case RichDocument::Alignment::Right:
        return Qt::AlignRight;
    case RichDocument::Alignment::Justify:
        return Qt::AlignJustify;
    case RichDocument::Alignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

QTextCharFormat charFormatOf(const RichDocument::Format& format) {
    QTextCharFormat result;
    // The weight is set both ways, so a run is never bold by inheriting from the previous one.
    result.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    result.setFontItalic(format.italic);
    result.setFontUnderline(format.underline);
    result.setFontPointSize(format.points);
    // An invalid colour leaves the foreground unset, so the view's own text colour applies.
    if (format.colour.isValid()) {
        result.setForeground(format.colour);
    }
    return result;
}

void insertRuns(QTextCursor& cursor, const QList<RichDocument::Run>& runs) {
    for (const RichDocument::Run& run : runs) {
        cursor.insertText(run.text, charFormatOf(run.format));
    }
}

// Rows [first, last) become one table as wide as the view, with as many columns as the widest row.
void insertTable(QTextCursor& cursor, const QList<Block>& blocks, qsizetype first, qsizetype last) {
    // There is at least one column even if every row is empty. Rows shorter than the widest leave
    // their trailing cells empty.
    qsizetype columns = 1;
    for (qsizetype i = first; i < last; ++i) {
        columns = std::max(columns, blocks.at(i).cells.size());
    }
    QTextTableFormat format;
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorder(1);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(4);
    // A shade under the full width: at 100 % the layout's rounding can overflow the view by a
    // pixel and bring up a sideways scroll bar.
    format.setWidth(QTextLength(QTextLength::PercentageLength, 99.5));
    QTextTable* table =
        cursor.insertTable(static_cast<int>(last - first), static_cast<int>(columns), format);
    for (qsizetype row = first; row < last; ++row) {
        const QList<QList<RichDocument::Run>>& cells = blocks.at(row).cells;
        for (qsizetype column = 0; column < cells.size(); ++column) {
            QTextCursor cell =
                table->cellAt(static_cast<int>(row - first), static_cast<int>(column))
                    .firstCursorPosition();
            insertRuns(cell, cells.at(column));
        }
    }
    // Leaves the cursor in the empty block that follows the table.
    cursor.movePosition(QTextCursor::End);
}

} // namespace

void RichTextLayout::fill(QTextDocument& target, const RichDocument& document) {
    // Clearing leaves one empty block, which the first paragraph reuses.
    target.clear();
    QTextCursor cursor(&target);
    // The document starts with an empty block, and a table is followed by one.
    bool onEmptyBlock = true;
    const QList<Block>& blocks = document.blocks;
    for (qsizetype i = 0; i < blocks.size();) {
        if (blocks.at(i).tableRow) {
            qsizetype end = i;
            // For example, blocks paragraph, row, row, paragraph give a table of blocks 1 and 2
            // (`end` is 3), and the loop resumes at 3.
            while (end < blocks.size() && blocks.at(end).tableRow) {
                ++end;
            }
            insertTable(cursor, blocks, i, end);
            onEmptyBlock = true;
            i = end;
            continue;
        }
        QTextBlockFormat format;
        format.setAlignment(alignmentOf(blocks.at(i).alignment));
        const RichDocument::Spacing& spacing = blocks.at(i).spacing;
        format.setTopMargin(Twips::toPixels(spacing.before));
        format.setBottomMargin(Twips::toPixels(spacing.after));
        format.setLeftMargin(Twips::toPixels(spacing.indent));
        // Writing into the existing empty block, instead of inserting a new one, avoids a blank
        // line at the top and after each table.
        if (onEmptyBlock) {
            cursor.setBlockFormat(format);
            onEmptyBlock = false;
        } else {
            cursor.insertBlock(format);
        }
        // A paragraph shows only its first cell. `value(0)` yields an empty list for a block
        // without cells, so nothing is inserted.
        insertRuns(cursor, blocks.at(i).cells.value(0));
        ++i;
    }
}
