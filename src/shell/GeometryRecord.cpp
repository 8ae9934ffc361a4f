/*
 * Converts a record to and from its Tag text: toTag writes the five numbers, each followed by a
 * space, and fromTag splits on spaces in the same order.
 */
#include "shell/GeometryRecord.h"

#include <array>

QString GeometryRecord::toTag() const {
    QString tag;
    for (const double number : {left, top, width, height, fontSize}) {
        tag += QString::number(number) + QLatin1Char(' ');
    }
    // {10, 20, 100, 30, 9} gives "10 20 100 30 9  ".
    return tag + QLatin1Char(' ');
}

std::optional<GeometryRecord> GeometryRecord::fromTag(const QString& tag) {
    if (tag.isEmpty()) {
        return std::nullopt;
    }
    std::array<double, 5> numbers{};
    qsizetype from = 0;
    for (double& number : numbers) {
        const qsizetype space = tag.indexOf(QLatin1Char(' '), from);
        if (space < 0) {
            break;
        }
        // A piece that is not a number reads 0.
        number = tag.sliced(from, space - from).toDouble();
        from = space + 1;
    }
    return GeometryRecord{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
}
