#pragma once

#include <QString>

// Fixed-width texts of the result lines and reports: filled from the left, padded with spaces on
// the right, cut at the width. Widths count characters; a Chinese character counts as one.
class FixedWidthText {
public:
    static QString fit(const QString& text, int width);
};
