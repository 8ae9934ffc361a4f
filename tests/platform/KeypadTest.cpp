/*
 * Checks that Keypad places its twelve buttons in the parent window in a four-row, three-column
 * grid laid out in twips. Each button must have its caption, its font, the background and no
 * focus. A click must emit pressed with the key's number.
 */
#include "platform/Keypad.h"

#include "platform/WidgetStyle.h"

#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct KeyPlace {
    int key;
    const char* caption;
    int row;
    int column;
};

// The keys stand in the parent window where the layout says, in rows 1 2 3 / 4 5 6 / 7 8 9 /
// 0 . 清除.
TEST(Keypad, KeysStandInTheirRowsWhereTheLayoutPutsThem) {
    QWidget window;
    const QFont font(QStringLiteral("DejaVu Sans"), 14);
    const QFont clearFont(QStringLiteral("DejaVu Sans"), 10);
    // Judged by the expected rectangles, the layout gives the grid origin and key size in twips,
    // then the step from key to key, the digit font, the clear key's font and the background.
    Keypad keypad({QRect(7080, 2760, 675, 780), QSize(750, 900), font, clearFont, 0xC0C0C0},
                  &window);
    const KeyPlace places[] = {{1, "1", 0, 0}, {2, "2", 0, 1}, {3, "3", 0, 2},  {4, "4", 1, 0},
                               {5, "5", 1, 1}, {6, "6", 1, 2}, {7, "7", 2, 0},  {8, "8", 2, 1},
                               {9, "9", 2, 2}, {0, "0", 3, 0}, {10, ".", 3, 1}, {11, "清除", 3, 2}};
    for (const KeyPlace& p : places) {
        const QString name = QStringLiteral("cmdkey(%1)").arg(p.key);
        auto* key = window.findChild<QPushButton*>(name);
        ASSERT_EQ(key, keypad.key(p.key)) << p.key;
        EXPECT_EQ(key->text(), QString::fromUtf8(p.caption)) << p.key;
        // Twips to pixels at 15 a pixel.
        EXPECT_EQ(QRect(key->mapTo(&window, QPoint(0, 0)), key->size()),
                  QRect((7080 + 750 * p.column) / 15, (2760 + 900 * p.row) / 15, 45, 52))
            << p.key;
        EXPECT_EQ(key->font().pointSizeF(), p.key == 11 ? 10 : 14) << p.key;
        EXPECT_EQ(WidgetStyle::background(key), 0xC0C0C0u) << p.key;
        EXPECT_EQ(key->focusPolicy(), Qt::NoFocus) << p.key;
    }
}

TEST(Keypad, APressNamesItsKey) {
    QWidget window;
    Keypad keypad({QRect(0, 0, 600, 600), QSize(660, 660), QFont(), QFont(), {}}, &window);
    QSignalSpy pressed(&keypad, &Keypad::pressed);
    keypad.key(0)->click();
    keypad.key(11)->click();
    ASSERT_EQ(pressed.count(), 2);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 0);
    EXPECT_EQ(pressed.at(1).at(0).toInt(), 11);
}

} // namespace
