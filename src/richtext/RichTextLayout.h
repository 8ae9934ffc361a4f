#pragma once

class QTextDocument;
class RichDocument;

// Lays a RichDocument out in a QTextDocument: paragraphs with their alignment, runs with their
// character formats, and each stretch of consecutive table rows as one ruled table.
class RichTextLayout {
public:
    static void fill(QTextDocument& target, const RichDocument& document);
};
