/*
 * Builds and styles Qt widgets for the windows. Geometry is given in twips and turned into a
 * widget rect by Twips::rect, and colours are 0xBBGGRR values converted through BgrColour. The
 * label and button makers name, font and place a new child in one call. Each colour setter reads
 * the widget's current palette, changes some roles and writes it back, so calls add to earlier
 * changes rather than reset them.
 */
#include "platform/WidgetStyle.h"

#include "common/BgrColour.h"
#include "common/Twips.h"
#include "platform/DesignColours.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>

// For example, indexedName("lblNote", 4) gives "lblNote(4)".
QString WidgetStyle::indexedName(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

void WidgetStyle::place(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(Twips::rect(left, top, width, height));
}

// Window, Button and Base all get the colour, so plain widgets, buttons and entry fields each show
// it. Auto-fill makes the widget paint its own Window colour instead of showing its parent's.
void WidgetStyle::setBackground(QWidget* widget, std::uint32_t bgr) {
    QPalette palette = widget->palette();
    const QColor colour = BgrColour::toColor(bgr);
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Setting a role without a colour group sets it in every group, including Disabled.
void WidgetStyle::setTextColour(QWidget* widget, std::uint32_t bgr) {
    QPalette palette = widget->palette();
    const QColor colour = BgrColour::toColor(bgr);
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// Reads the Window role in the widget's current colour group, so the value setBackground wrote
// comes back as 0xBBGGRR.
std::uint32_t WidgetStyle::background(const QWidget* widget) {
    return BgrColour::fromColor(widget->palette().color(QPalette::Window));
}

void WidgetStyle::setEntryColours(QWidget* widget) {
    setBackground(widget, DesignColours::kEntry);
    setTextColour(widget, DesignColours::kEntryText);
}

// Only the Disabled group changes here. Call this after setBackground, setTextColour or
// setEntryColours: they set every group and would overwrite these greys.
void WidgetStyle::greyWhenDisabled(QWidget* widget) {
    QPalette palette = widget->palette();
    const QColor base = BgrColour::toColor(DesignColours::kDisabledEntry);
    palette.setColor(QPalette::Disabled, QPalette::Base, base);
    palette.setColor(QPalette::Disabled, QPalette::Window, base);
    palette.setColor(QPalette::Disabled, QPalette::Button, base);
    palette.setColor(QPalette::Disabled, QPalette::Text,
                     BgrColour::toColor(DesignColours::kDisabledEntryText));
    widget->setPalette(palette);
}

// The new label is a child of parent, which deletes it with itself; the twips rect is passed to
// place field by field.
QLabel* WidgetStyle::label(QWidget* parent, const QString& objectName, const QString& text,
                           const QFont& font, QRect twips) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(font);
    place(label, twips.x(), twips.y(), twips.width(), twips.height());
    return label;
}

QPushButton* WidgetStyle::button(QWidget* parent, const QString& objectName, const QString& caption,
                                 const QFont& font, QRect twips) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setFont(font);
    place(button, twips.x(), twips.y(), twips.width(), twips.height());
    return button;
}

QPushButton* WidgetStyle::button(QWidget* parent, const QString& objectName, const QString& caption,
                                 const QFont& font, QRect twips, std::uint32_t bgr) {
    QPushButton* made = button(parent, objectName, caption, font, twips);
    setBackground(made, bgr);
    return made;
}

// The shortcut is a child of window, so it lives exactly as long as the window; close() sends the
// window its close event rather than just hiding it.
void WidgetStyle::closeOnEscape(QWidget* window) {
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated,
                     window, &QWidget::close);
}
