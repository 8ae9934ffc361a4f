/*
 * Formats each part of a result line from the frame's raw integers. readingText chooses a scale by
 * kind. Ground and insulation are in tenths, switching to whole numbers and then to an over-range
 * text. Withstand and startup are in hundredths. Leakage is in thousandths, coarsened to
 * hundredths when large, and power is a plain number. All scaling goes through fixedPoint and
 * roundHalfToEven, which use only integer division.
 */
#include "tester/ResultFormat.h"

#include <array>

namespace {

const QString kMilliohm = QStringLiteral("mΩ");
const QString kMegohm = QStringLiteral("MΩ");
const QString kMilliamp = QStringLiteral("mA");

// Thresholds are in the frame's raw units. Ground 500 is 50.0 mΩ and 6001 is just above 600.0;
// insulation 100 is 10.0 MΩ and 10001 just above 1000.0; leakage 10001 is just above 10.000 mA.
constexpr qint32 kGroundWholeFrom = 500;
constexpr qint32 kGroundOverRangeFrom = 6001;
constexpr qint32 kInsulationWholeFrom = 100;
constexpr qint32 kInsulationOverRangeFrom = 10001;
constexpr qint32 kLeakageCoarseFrom = 10001;

qint32 powerOfTen(int exponent) {
    qint32 power = 1;
    // The exponents used here are only 1 to 3, so the product stays far inside qint32.
    for (int i = 0; i < exponent; ++i) {
        power *= 10;
    }
    return power;
}

} // namespace

QString ResultFormat::nameText(ItemKind kind) {
    return itemKindName(kind) + QLatin1Char(' ');
}

QString ResultFormat::setText(ItemKind kind, qint32 setValue) {
    const QLatin1Char unit(kind == ItemKind::Ground ? 'A' : 'V');
    return QString::number(setValue) + unit;
}

QString ResultFormat::readingText(ItemKind kind, qint32 reading) {
    switch (kind) {
    case ItemKind::Ground:
        return groundReading(reading);
    case ItemKind::Insulation:
        return insulationReading(reading);
    case ItemKind::Withstand:
        return fixedPoint(reading, 2) + kMilliamp;
    case ItemKind::Leakage:
        return leakageReading(reading);
    case ItemKind::Power:
        return QString::number(reading) + QLatin1Char('W');
    case ItemKind::Startup:
        return fixedPoint(reading, 2) + QLatin1Char('A');
    case ItemKind::None:
        break;
    }
    return {};
}

QString ResultFormat::timeText(qint32 seconds) {
    return QString::number(seconds) + QLatin1Char('s');
}

QString ResultFormat::passMark(bool passed) {
    return passed ? QStringLiteral("√") : QStringLiteral("×");
}

std::optional<std::uint32_t> ResultFormat::kindColour(int kindCode) {
    static constexpr std::array<std::uint32_t, kItemKindCodes> colours = {
        kResultAreaColour, 0xC0C0FF, 0xC0E0FF, 0xC0FFFF, 0xC0FFC0, 0xFFFFC0, 0xFFC0C0};
    if (kindCode < 0 || kindCode >= kItemKindCodes) {
        return std::nullopt;
    }
    return colours.at(static_cast<std::size_t>(kindCode));
}

QString ResultFormat::groundReading(qint32 reading) {
    if (reading >= kGroundOverRangeFrom) {
        return QStringLiteral(">600") + kMilliohm;
    }
    if (reading >= kGroundWholeFrom) {
        // Example: 1235 tenths is a tie at quotient 123, which is odd, so it becomes 124 mΩ; 1245
        // ties at 124, which is even, and stays 124 mΩ.
        return tenthsRoundedToWhole(reading) + kMilliohm;
    }
    return fixedPoint(reading, 1) + kMilliohm;
}

QString ResultFormat::insulationReading(qint32 reading) {
    if (reading >= kInsulationOverRangeFrom) {
        return QStringLiteral(">1000") + kMegohm;
    }
    if (reading >= kInsulationWholeFrom) {
        return tenthsRoundedToWhole(reading) + kMegohm;
    }
    return fixedPoint(reading, 1) + kMegohm;
}

QString ResultFormat::leakageReading(qint32 reading) {
    if (reading >= kLeakageCoarseFrom) {
        // Example: 12345 thousandths is a tie at 1234 hundredths, which is even, so it stays 1234
        // and shows as "12.34mA".
        return fixedPoint(roundHalfToEven(reading, 10), 2) + kMilliamp;
    }
    return fixedPoint(reading, 3) + kMilliamp;
}

QString ResultFormat::tenthsRoundedToWhole(qint32 reading) {
    return QString::number(roundHalfToEven(reading, 10));
}

// value / 10^decimals with exactly that many decimals and at least one digit before the point.
QString ResultFormat::fixedPoint(qint32 value, int decimals) {
    const qint32 scale = powerOfTen(decimals);
    // Example: fixedPoint(57, 2) gives "0.57" and fixedPoint(1205, 1) gives "120.5"; the remainder
    // is zero-padded to the number of decimals.
    return QString::number(value / scale) + QLatin1Char('.') +
           QStringLiteral("%1").arg(value % scale, decimals, 10, QLatin1Char('0'));
}

qint32 ResultFormat::roundHalfToEven(qint32 value, qint32 divisor) {
    const qint32 quotient = value / divisor;
    const qint32 twiceRemainder = 2 * (value % divisor);
    if (twiceRemainder > divisor || (twiceRemainder == divisor && quotient % 2 != 0)) {
        return quotient + 1;
    }
    return quotient;
}
