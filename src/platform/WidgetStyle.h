#pragma once

#include <QRect>
#include <QString>
#include <cstdint>

class QWidget;
class QLabel;
class QFont;
class QPushButton;

// The small vocabulary the windows are laid out in: twips geometry, 0xBBGGRR colours, fonts, and
// the object names of control arrays.
class WidgetStyle {
public:
    // The object name of element `index` of a control array: "lblNote(4)".
    static QString indexedName(const char* name, int index);
    static void place(QWidget* widget, int left, int top, int width, int height);
    static void setBackground(QWidget* widget, std::uint32_t bgr);
    static void setTextColour(QWidget* widget, std::uint32_t bgr);
    static std::uint32_t background(const QWidget* widget);
    // A field or list the operator fills in: green text on the entry colour.
    static void setEntryColours(QWidget* widget);
    // A field that may be disabled looks it when it is: grey text on grey, whatever its colours
    // while enabled.
    static void greyWhenDisabled(QWidget* widget);
    static QLabel* label(QWidget* parent, const QString& objectName, const QString& text,
                         const QFont& font, QRect twips);
    static QPushButton* button(QWidget* parent, const QString& objectName, const QString& caption,
                               const QFont& font, QRect twips);
    static QPushButton* button(QWidget* parent, const QString& objectName, const QString& caption,
                               const QFont& font, QRect twips, std::uint32_t bgr);
    // Escape leaves a window of our own as its way-out button does.
    static void closeOnEscape(QWidget* window);
};
