/*
 * Flattens a RichDocument to plain text, dropping all formatting: cells are joined by tabs and
 * blocks by newlines. Also builds a document holding one paragraph.
 */
#include "richtext/RichDocument.h"

#include <QStringList>

QString RichDocument::Block::text() const {
    QStringList texts;
    for (const QList<Run>& cell : cells) {
        QString text;
        for (const Run& run : cell) {
            text += run.text;
        }
        texts.append(text);
    }
    return texts.join(QLatin1Char('\t'));
}

QString RichDocument::plainText() const {
    QStringList lines;
    for (const Block& block : blocks) {
        lines.append(block.text());
    }
    return lines.join(QLatin1Char('\n'));
}

RichDocument RichDocument::paragraph(const QString& text) {
    RichDocument document;
    Block block;
    // A single cell with one run in the default Format, so the block is a left-aligned paragraph,
    // not a table row.
    block.cells.append({Run{text, Format{}}});
    document.blocks.append(block);
    return document;
}
