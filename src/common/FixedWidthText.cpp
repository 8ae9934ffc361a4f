#include "common/FixedWidthText.h"

#include <QList>

QString FixedWidthText::fit(const QString& text, int width) {
    if (width <= 0) {
        return {};
    }
    // Count code points, not UTF-16 units, so a character outside the BMP is still one.
    QList<uint> points = text.toUcs4();
    if (points.size() > width) {
        points.resize(width);
    }
    QString result =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
    const auto missing = width - points.size();
    return missing > 0 ? result + QString(missing, QLatin1Char(' ')) : result;
}
