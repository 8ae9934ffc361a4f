#pragma once

#include <QByteArray>
#include <optional>

// A row element at the front of a sheet's tail: a row that carries formatting (a height, a style)
// but no cells, as spreadsheet programs save them below the used range. An append that reaches
// its number fills it with the new cells instead of writing a second row of that number.
class FormattedRow {
public:
    // The row that `text` starts with (after blanks), if it starts with a row element.
    static std::optional<FormattedRow> first(const QByteArray& text);

    // The row's number; nothing when it has none and so follows the row in front of it. A
    // number that cannot be read, an empty one included, counts as the largest, which no append
    // reaches: such a row is never filled, so no new cells go into a row of another number.
    std::optional<quint32> number() const { return number_; }
    // The style its cells take (the row's own when it sets one), "" for the default.
    const QByteArray& cellStyle() const { return cellStyle_; }
    // Where the element ends in the text.
    qint64 end() const { return end_; }
    // The text up to end() with `cellsXml` as the row's first content, the row numbered
    // `number`. A row without a number gets it written: the one it follows may have a larger
    // number than the one before the new row, so its count is not the new row's.
    QByteArray filledAs(quint32 number, const QByteArray& cellsXml) const;

private:
    std::optional<quint32> number_;
    QByteArray cellStyle_;
    qint64 end_ = 0;
    // The text up to where the cells go, and the rest of the element after them.
    QByteArray before_;
    // Where in before_ the element's name ends.
    qsizetype nameEnd_ = 0;
    QByteArray after_;
};
