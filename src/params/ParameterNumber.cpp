/*
 * Reads parameter texts digit by digit rather than through floating point. leadingOf splits off
 * the leading integer and fraction digits, and value rebuilds them as a double. scaledRounded
 * shifts the point by moving digits, then rounds half to even on the digits it drops. decimals
 * counts the fraction digits that carry a value.
 */
#include "params/ParameterNumber.h"

namespace {

// More digits than this cannot matter to a 16-bit word; the value is held at a ceiling.
constexpr int kSignificantDigits = 12;
constexpr qint64 kCeiling = 1'000'000'000'000;

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// `rest` holds the dropped digits. An exact "5" is a tie that rounds up only when `odd` is set;
// "51" or "6" always round up.
bool roundsUp(const QString& rest, bool odd) {
    if (rest.isEmpty() || rest.at(0) < QLatin1Char('5')) {
        return false;
    }
    if (rest.at(0) > QLatin1Char('5')) {
        return true;
    }
    for (qsizetype i = 1; i < rest.size(); ++i) {
        if (rest.at(i) != QLatin1Char('0')) {
            return true;
        }
    }
    return odd;
}

} // namespace

ParameterNumber::Leading ParameterNumber::leadingOf(const QString& text) {
    Leading leading;
    qsizetype i = 0;
    while (i < text.size() && isDigit(text.at(i))) {
        leading.integer.append(text.at(i++));
    }
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && isDigit(text.at(i))) {
            leading.fraction.append(text.at(i++));
        }
    }
    return leading;
}

double ParameterNumber::value(const QString& text) {
    const Leading leading = leadingOf(text);
    if (leading.integer.isEmpty() && leading.fraction.isEmpty()) {
        return 0.0;
    }
    // An empty side is filled in, so ".25" reads as 0.25 and "3." as 3.0.
    const QString integer = leading.integer.isEmpty() ? QStringLiteral("0") : leading.integer;
    const QString fraction = leading.fraction.isEmpty() ? QStringLiteral("0") : leading.fraction;
    return (integer + QLatin1Char('.') + fraction).toDouble();
}

qint64 ParameterNumber::scaledRounded(const QString& text, int decimals) {
    const Leading leading = leadingOf(text);
    // For "1.015" at 2 decimals, the digits are "101" and the rest is "5"; 101 is odd, so the
    // result is 102. "20.5" at 2 decimals gives "2050".
    QString digits = leading.integer + leading.fraction.left(decimals).leftJustified(decimals, '0');
    const QString rest = leading.fraction.mid(decimals);
    // Leading zeros are stripped so that the 12-digit limit counts only significant digits; a lone
    // "0" stays.
    while (digits.size() > 1 && digits.at(0) == QLatin1Char('0')) {
        digits.remove(0, 1);
    }
    if (digits.size() > kSignificantDigits) {
        return kCeiling;
    }
    const qint64 whole = digits.isEmpty() ? 0 : digits.toLongLong();
    return whole + (roundsUp(rest, whole % 2 != 0) ? 1 : 0);
}

int ParameterNumber::decimals(const QString& text) {
    QString fraction = leadingOf(text).fraction;
    while (fraction.endsWith(QLatin1Char('0'))) {
        fraction.chop(1);
    }
    return int(fraction.size());
}
