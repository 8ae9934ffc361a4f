#pragma once

#include <QFont>

// The two typefaces the windows are designed in, with the Noto CJK substitutes that Debian has.
// Families are always set explicitly: left to itself Qt may pick the Japanese shapes.
class UiFont {
public:
    static QFont song(double points, bool bold = false);  // 宋体
    static QFont xihei(double points, bool bold = false); // 华文细黑
};
