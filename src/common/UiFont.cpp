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
    // 宋体 gives every Latin character half the width of a Chinese one, and the result lines and
    // the summary are laid out in columns on that; the mono cut of Noto CJK keeps that grid.
    return makeFont({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                     QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Noto Serif CJK SC"),
                     QStringLiteral("DejaVu Sans")},
                    points, bold);
}

QFont UiFont::xihei(double points, bool bold) {
    return makeFont({QStringLiteral("华文细黑"), QStringLiteral("STXihei"),
                     QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")},
                    points, bold);
}
