/*
 * Builds the keypad as one widget at the first key's corner, sized for three columns and four
 * rows, and re-emits each key's click as pressed(k); type applies a key to a line edit.
 */
#include "platform/Keypad.h"

#include "platform/WidgetStyle.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kColumns = 3;
constexpr int kRows = 4;

QString caption(int k) {
    switch (k) {
    case Keypad::kPoint:
        return QStringLiteral(".");
    case Keypad::kClear:
        return QStringLiteral("清除");
    default:
        return QString::number(k);
    }
}

// Keys 1 to 9 fill the first three rows; "0", "." and "清除" make the last one.
int placeOf(int k) {
    // For example, 0 gives place 9 (row 3, column 0), 5 gives 4 (row 1, column 1), and 10 and 11
    // keep their own places.
    return k == 0 ? 9 : (k <= 9 ? k - 1 : k);
}

} // namespace

Keypad::Keypad(const Layout& layout, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("keypad"));
    const QRect first = layout.firstKey;
    // The width is two pitches plus one key: a pitch of 600 and a key of 500 give 1700.
    WidgetStyle::place(this, first.x(), first.y(),
                       (kColumns - 1) * layout.pitch.width() + first.width(),
                       (kRows - 1) * layout.pitch.height() + first.height());
    for (int k = 0; k < kKeys; ++k) {
        const int place = placeOf(k);
        QPushButton* key = WidgetStyle::button(
            this, WidgetStyle::indexedName("cmdkey", k), caption(k),
            k == kClear ? layout.clearFont : layout.font,
            QRect((place % kColumns) * layout.pitch.width(),
                  (place / kColumns) * layout.pitch.height(), first.width(), first.height()));
        if (layout.colour) {
            WidgetStyle::setBackground(key, *layout.colour);
        }
        key->setFocusPolicy(Qt::NoFocus);
        connect(key, &QPushButton::clicked, this, [this, k] { emit pressed(k); });
        keys_.at(static_cast<size_t>(k)) = key;
    }
}

void Keypad::type(QLineEdit* edit, int k) {
    if (k == kClear) {
        edit->clear();
    } else {
        edit->insert(caption(k));
    }
}
