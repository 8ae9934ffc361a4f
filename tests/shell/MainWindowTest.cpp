#include "common/Twips.h"
#include "platform/WidgetStyle.h"
#include "shell/frmMain.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct ButtonCase {
    const char* name;
    const char* caption;
    QRect twips;
    std::uint32_t colour;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.name;
}

class MainWindowButtons : public testing::TestWithParam<ButtonCase> {};

} // namespace

TEST_P(MainWindowButtons, StandWhereTheLayoutPutsThem) {
    frmMain window;
    const ButtonCase& c = GetParam();
    auto* button = window.findChild<QPushButton*>(QLatin1String(c.name));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(button->geometry(),
              Twips::rect(c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height()));
    EXPECT_EQ(WidgetStyle::background(button), c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, MainWindowButtons,
    testing::Values(ButtonCase{"cmdGo", "启动", QRect(7440, 600, 1695, 810), 0x00C000},
                    ButtonCase{"cmdStop", "停止", QRect(7440, 2160, 1695, 765), 0x8080FF},
                    ButtonCase{"cmdHelp", "?", QRect(8760, 0, 600, 495), 0xC0E0FF},
                    ButtonCase{"cmdparaset", "测试参数设定", QRect(120, 120, 1800, 570), 0xFFC0C0},
                    ButtonCase{"CmdCheck", "本机自检", QRect(4020, 120, 1800, 570), 0xFFC0C0},
                    ButtonCase{"cmdSaveSet", "自动保存", QRect(2070, 780, 1800, 570), 0xFFC0C0},
                    ButtonCase{"cmdDataBase", "查询过往纪录", QRect(4020, 1440, 1800, 570),
                               0xFFC0C0}));

TEST(MainWindow, PanelsLinesAndFieldsCarryTheirNamesAndColours) {
    frmMain window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("安全性能综合测试仪"));
    EXPECT_EQ(window.size(), QSize(634, 481));
    for (int i = 0; i < frmMain::kResultLines; ++i) {
        auto* line = window.findChild<QLabel*>(QStringLiteral("lblResult(%1)").arg(i));
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->text().isEmpty());
        EXPECT_EQ(WidgetStyle::background(line), 0xEEEB98u);
    }
    const std::uint32_t summaryColours[] = {0xC6F3D8, 0xFBDAB4, 0xB2E1D8, 0xFBDAB4,
                                            0xB2E1D8, 0xFBDAB4, 0xB2E1D8};
    for (int i = 0; i < frmMain::kSummaryLines; ++i) {
        auto* line = window.findChild<QLabel*>(QStringLiteral("lblparadis(%1)").arg(i));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(WidgetStyle::background(line), summaryColours[i]);
    }
    for (int index : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}) {
        EXPECT_NE(window.findChild<QLabel*>(QStringLiteral("lblNote(%1)").arg(index)), nullptr)
            << index;
    }
    EXPECT_EQ(window.lblNote(4)->width(), Twips::toPixels(2880));
    auto* barcode = window.findChild<QLineEdit*>(QStringLiteral("txtNote(10)"));
    ASSERT_NE(barcode, nullptr);
    EXPECT_EQ(barcode->palette().color(QPalette::Text), QColor(0, 0x80, 0));
}

TEST(MainWindow, ResultLinesTakeTextAndColourAndClearBackToTheArea) {
    frmMain window;
    window.setResultLine(2, QStringLiteral("耐压 1500V"), 0xC0FFFF);
    window.setResultLine(6, QStringLiteral("no such line"), 0xC0FFFF);
    EXPECT_EQ(window.lblResult(2)->text(), QStringLiteral("耐压 1500V"));
    EXPECT_EQ(WidgetStyle::background(window.lblResult(2)), 0xC0FFFFu);
    window.clearResultLines();
    EXPECT_TRUE(window.lblResult(2)->text().isEmpty());
    EXPECT_EQ(WidgetStyle::background(window.lblResult(2)), 0xEEEB98u);
}

TEST(MainWindow, ToggleMaximizeLeavesAMinimizedWindowAlone) {
    frmMain window;
    window.show();
    window.ToggleMaximize();
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    window.ToggleMaximize();
    EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);
    window.MinimizeWindow();
    window.ToggleMaximize();
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);
}

// The line states sit in the free space beside the result area, clear of every other control.
TEST(MainWindow, LineStatesOverlapNoOtherControl) {
    frmMain window;
    for (QLabel* label : {window.lblTesterLine(), window.lblScannerLine()}) {
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parentWidget(), &window);
        for (QWidget* other : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != label) {
                EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                    << label->objectName().toStdString() << " over "
                    << other->objectName().toStdString();
            }
        }
    }
    const QString longest = QStringLiteral("测试仪 Com1 断开，等待重连");
    window.showLineState(window.lblTesterLine(), longest, true);
    EXPECT_LE(window.lblTesterLine()->fontMetrics().horizontalAdvance(longest),
              window.lblTesterLine()->width());
    EXPECT_NE(WidgetStyle::background(window.lblTesterLine()),
              WidgetStyle::background(window.lblScannerLine()));
}
