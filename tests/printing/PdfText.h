#pragma once

#include <QList>
#include <QString>

// The text layer of a PDF file as poppler's pdftotext reads it: every word with its page and
// its box, in millimetres from the top-left corner of the page.
class PdfText {
public:
    struct Word {
        int page;
        double left;
        double top;
        double right;
        QString text;
    };

    // Runs pdftotext -bbox-layout; an unreadable file gives no pages.
    explicit PdfText(const QString& pdfPath);

    int pages() const { return pages_; }
    const QList<Word>& words() const { return words_; }
    // The words of one page (1-based) joined by spaces, in reading order.
    QString pageText(int page) const;
    // The word on `page` whose top-left corner is within `tolerance` mm of (left, top).
    const Word* wordAt(int page, double left, double top, double tolerance) const;

private:
    int pages_ = 0;
    QList<Word> words_;
};
