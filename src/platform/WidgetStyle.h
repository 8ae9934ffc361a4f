#pragma once

#include <QRect>
#include <QString>
#include <cstdint>

class QWidget;
class QLabel;
class QFont;

// The small vocabulary the windows are laid out in: twips geometry, 0xBBGGRR colours, fonts.
class WidgetStyle {
public:
    static void place(QWidget* widget, int left, int top, int width, int height);
    static void setBackground(QWidget* widget, std::uint32_t bgr);
    static void setTextColour(QWidget* widget, std::uint32_t bgr);
    static std::uint32_t background(const QWidget* widget);
    static QLabel* label(QWidget* parent, const QString& objectName, const QString& text,
                         const QFont& font, QRect twips);
};
