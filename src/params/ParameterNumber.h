#pragma once

#include <QString>

// Reads a parameter text as a number: its longest leading decimal (digits with at most one
// point); an empty text, or one that does not begin with a digit or point, reads as 0.
class ParameterNumber {
public:
    static double value(const QString& text);

    // The text's number times 10^decimals, rounded to the nearest integer with an exact half
    // going to the even neighbour. Works on the decimal digits themselves, so "1.015" at two
    // decimals is exactly 101.5 and gives 102. Saturates far above any 16-bit value.
    static qint64 scaledRounded(const QString& text, int decimals);

    // How many digits after the point of the text's number carry a value: "0.10" has one, ".25"
    // two, "10.00" none. Trailing zeros write the same number more precisely, not a finer one.
    static int decimals(const QString& text);

private:
    struct Leading {
        QString integer;
        QString fraction;
    };
    static Leading leadingOf(const QString& text);
};
