#pragma once

#include <QString>

// One drawing operation of a printed report. Positions are millimetres from the top-left corner
// of the page; a text is placed by the top-left corner of its line.
struct ReportOp {
    enum class Kind { Text, Line, NewPage };

    Kind kind = Kind::Text;
    // A text's top-left corner, or a line's first end.
    double x = 0;
    double y = 0;
    // A line's second end.
    double x2 = 0;
    double y2 = 0;
    int points = 0;
    QString text;
    // The right edge of a text's cell: a text that would pass it is drawn smaller until it fits,
    // never cut. 0 for a text with no edge.
    double right = 0;

    static ReportOp textAt(double x, double y, int points, const QString& text, double right = 0) {
        return {Kind::Text, x, y, 0, 0, points, text, right};
    }
    static ReportOp line(double x, double y, double x2, double y2) {
        return {Kind::Line, x, y, x2, y2, 0, QString(), 0};
    }
    static ReportOp newPage() { return {Kind::NewPage, 0, 0, 0, 0, 0, QString(), 0}; }

    friend bool operator==(const ReportOp&, const ReportOp&) = default;
};
