#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

class QLineEdit;
class QPushButton;

// The on-screen keypad of the settings windows: keys `cmdkey`(0) to (11) in rows "1" "2" "3" /
// "4" "5" "6" / "7" "8" "9" / "0" "." "清除". Its keys never take the focus, so the field being
// edited keeps its caret and selection while one is pressed.
class Keypad : public QWidget {
    Q_OBJECT
public:
    static constexpr int kKeys = 12;
    static constexpr int kPoint = 10;
    static constexpr int kClear = 11;

    // Where the keys stand, in twips of the parent window, and how they look.
    struct Layout {
        QRect firstKey;
        // From one key to the next, across and down.
        QSize pitch;
        QFont font;
        QFont clearFont;
        // 0xBBGGRR; without one the keys keep the style's button colour.
        std::optional<std::uint32_t> colour;
    };

    Keypad(const Layout& layout, QWidget* parent);

    QPushButton* key(int k) const { return keys_.at(static_cast<size_t>(k)); }

    // What key k does to a field: a digit or the point replaces the selection or goes in at the
    // caret; "清除" empties the field.
    static void type(QLineEdit* edit, int k);

signals:
    void pressed(int k);

private:
    std::array<QPushButton*, kKeys> keys_{};
};
