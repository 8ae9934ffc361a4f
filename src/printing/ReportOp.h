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

    static ReportOp textAt(double x, double y, int points, const QString& text) {
        return {Kind::Text, x, y, 0, 0, points, text};
    }
    static ReportOp line(double x, double y, double x2, double y2) {
        return {Kind::Line, x, y, x2, y2, 0, QString()};
    }
    static ReportOp newPage() { return {Kind::NewPage, 0, 0, 0, 0, 0, QString()}; }

    friend bool operator==(const ReportOp&, const ReportOp&) = default;
};
