/*
 * Holds the five padded pieces of a result line. Each piece starts as spaces of its fixed width,
 * so a piece never set still keeps the line's columns in place; equality compares all five.
 */
#pragma once

#include <QString>

// The five fixed-width pieces of which a result line is built.
struct LinePieces {
    static constexpr int kNameWidth = 3;
    static constexpr int kSetWidth = 7;
    static constexpr int kReadingWidth = 9;
    static constexpr int kTimeWidth = 4;
    static constexpr int kMarkWidth = 2;

    QString Name = QString(kNameWidth, QLatin1Char(' '));
    QString Set = QString(kSetWidth, QLatin1Char(' '));
    QString Reading = QString(kReadingWidth, QLatin1Char(' '));
    QString Time = QString(kTimeWidth, QLatin1Char(' '));
    QString Mark = QString(kMarkWidth, QLatin1Char(' '));

    friend bool operator==(const LinePieces&, const LinePieces&) = default;
};
