#pragma once

#include <QColor>
#include <QList>
#include <QString>

// A rich-text file as far as the program shows it: paragraphs and table rows of runs of text,
// each run with its own character format.
class RichDocument {
public:
    struct Format {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        double points = 12;
        // Invalid: the view's own text colour.
        QColor colour;

        friend bool operator==(const Format&, const Format&) = default;
    };

    struct Run {
        QString text;
        Format format;

        friend bool operator==(const Run&, const Run&) = default;
    };

    enum class Alignment { Left, Centre, Right, Justify };

    // Space around a paragraph and its indent, in twips as rich text gives them.
    struct Spacing {
        int before = 0;
        int after = 0;
        int indent = 0;

        friend bool operator==(const Spacing&, const Spacing&) = default;
    };

    // A paragraph is a block of one cell; a table row has one cell per column.
    struct Block {
        QList<QList<Run>> cells;
        bool tableRow = false;
        Alignment alignment = Alignment::Left;
        Spacing spacing;

        // The cells' texts joined by tabs.
        QString text() const;
    };

    QList<Block> blocks;

    // The blocks' texts, one line each.
    QString plainText() const;
    // A document of one plain paragraph.
    static RichDocument paragraph(const QString& text);
};
