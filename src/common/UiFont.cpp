#include "common/UiFont.h"

#include <QStringList>

namespace {

QFont makeFont(const QStringList& families, double points, bool bold) {
    QFont font;
    font.setFamilies(families);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace

QFont UiFont::song(double points, bool bold) {
    return makeFont({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                     QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                     QStringLiteral("DejaVu Sans")},
                    points, bold);
}

QFont UiFont::xihei(double points, bool bold) {
    return makeFont({QStringLiteral("华文细黑"), QStringLiteral("STXihei"),
                     QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")},
                    points, bold);
}
