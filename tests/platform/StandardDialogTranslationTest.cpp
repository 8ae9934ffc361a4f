/*
 * Checks that Qt's standard message box buttons read in Chinese while a StandardDialogTranslation
 * is alive, and fall back to English once it is destroyed.
 */
#include "platform/StandardDialogTranslation.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Strips the & mnemonic marks and sorts, so texts compare regardless of button order.
QStringList buttonTexts(QMessageBox::StandardButtons buttons) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("系统信息"), QString(), buttons);
    QStringList texts;
    for (QAbstractButton* button : box.buttons()) {
        texts.append(button->text().remove(QLatin1Char('&')));
    }
    texts.sort();
    return texts;
}

} // namespace

// The exit question and the waiting question are asked with Qt's standard buttons; the guide
// names them by these words.
TEST(StandardDialogTranslation, StandardButtonsSpeakChineseWhileLoaded) {
    {
        const StandardDialogTranslation translation(*qApp);
        ASSERT_TRUE(translation.loaded());
        EXPECT_EQ(buttonTexts(QMessageBox::Ok | QMessageBox::Cancel),
                  QStringList({QStringLiteral("取消"), QStringLiteral("确定")}));
        EXPECT_EQ(buttonTexts(QMessageBox::Yes | QMessageBox::No),
                  QStringList({QStringLiteral("否(N)"), QStringLiteral("是(Y)")}));
    }
    // Outside the block the translation is gone.
    EXPECT_EQ(buttonTexts(QMessageBox::Ok), QStringList({QStringLiteral("OK")}));
}
