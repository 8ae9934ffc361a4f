/*
 * Scales a window's controls from recorded design geometry. ResizeInit stores the window's current
 * size as the base and writes each control's place and font size into its Tag property. ResizeForm
 * reads those tags back and multiplies them by the ratios of the current size to the base.
 * ResizeInit must come first; a later call makes the current layout the new design.
 */
#include "shell/FormScaler.h"

#include "shell/GeometryRecord.h"

#include <QVariant>
#include <QWidget>
#include <cmath>

namespace {

// Controls of the window, nested panels included; windows of their own (message boxes, child
// windows parented to it) keep their size.
QList<QWidget*> controlsOf(QWidget& form) {
    QList<QWidget*> controls;
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        if (!widget->isWindow()) {
            controls.append(widget);
        }
    }
    return controls;
}

int scaled(double designed, double ratio) {
    // Rounds to nearest, with halves going away from zero: 101 at ratio 1.5 gives 151.5 and so
    // 152.
    return static_cast<int>(std::lround(designed * ratio));
}

} // namespace

void FormScaler::ResizeInit(QWidget& form) {
    BaseScaleWidth_ = form.width();
    BaseScaleHeight_ = form.height();
    for (QWidget* control : controlsOf(form)) {
        const QRect place = control->geometry();
        const GeometryRecord record{double(place.x()), double(place.y()), double(place.width()),
                                    double(place.height()), control->font().pointSizeF()};
        control->setProperty(GeometryRecord::kProperty, record.toTag());
    }
}

void FormScaler::ResizeForm(QWidget& form) const {
    // Zero sizes would divide by zero or collapse every control to nothing.
    if (BaseScaleWidth_ <= 0 || BaseScaleHeight_ <= 0 || form.width() <= 0 || form.height() <= 0) {
        return;
    }
    // A base of 800 by 600 resized to 1200 by 900 gives 1.5 both ways, so a control at left 10
    // moves to 15 and a 9-point font becomes 13.5.
    const double x = double(form.width()) / BaseScaleWidth_;
    const double y = double(form.height()) / BaseScaleHeight_;
    for (QWidget* control : controlsOf(form)) {
        const std::optional<GeometryRecord> record =
            GeometryRecord::fromTag(control->property(GeometryRecord::kProperty).toString());
        // Controls created after ResizeInit have no tag and keep their geometry.
        if (!record) {
            continue;
        }
        // A font set in pixels has a point size of -1, is recorded as such, and is left unscaled.
        if (record->fontSize > 0) {
            QFont font = control->font();
            font.setPointSizeF(record->fontSize * y);
            control->setFont(font);
        }
        control->setGeometry(scaled(record->left, x), scaled(record->top, y),
                             scaled(record->width, x), scaled(record->height, y));
    }
}
