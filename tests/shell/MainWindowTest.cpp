/*
 * Checks the main window that frmMain builds against its designed layout. Each test constructs a
 * fresh window and finds controls by object name or through frmMain accessors. It then compares
 * captions, geometry converted from twips, background colours read through WidgetStyle, fonts and
 * parentage. Further tests call the window's own methods, such as setResultLine, ToggleMaximize,
 * showLineState, ResizeForm and showNote, and read back the visible outcome. No state is shared
 * between tests.
 */
#include "common/Twips.h"
#include "platform/WidgetStyle.h"
#include "shell/frmMain.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

namespace {

// One row of the button table: the object name to look up, the caption as UTF-8 bytes, the
// rectangle in twips as x, y, width, height, and the background as the integer
// WidgetStyle::background returns.
struct ButtonCase {
    const char* name;
    const char* caption;
    QRect twips;
    std::uint32_t colour;
};

// Lets googletest label each instantiated case by the button's object name rather than printing
// the struct's raw bytes, so a failing case reads as cmdStop, for example.
void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.name;
}

// Empty fixture; each case takes its ButtonCase through GetParam.
class MainWindowButtons : public testing::TestWithParam<ButtonCase> {};

} // namespace

TEST_P(MainWindowButtons, StandWhereTheLayoutPutsThem) {
    frmMain window;
    const ButtonCase& c = GetParam();
    // QLatin1String suits the lookup because every name in the table is ASCII; the captions are
    // not, so they go through fromUtf8 below.
    auto* button = window.findChild<QPushButton*>(QLatin1String(c.name));
    // ASSERT rather than EXPECT ends the case here, since every check below dereferences the
    // button.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
    // The expected pixels come from converting the twips with Twips::rect, so both sides are in
    // the units geometry() uses; for cmdGo the input is 7440, 600, 1695 by 810.
    EXPECT_EQ(button->geometry(),
              Twips::rect(c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height()));
    EXPECT_EQ(WidgetStyle::background(button), c.colour);
}

// The six panel buttons share 0xFFC0C0 and a 1800 by 570 twip size, which the next test relies on
// when it compares sizes with cmdparaset.
INSTANTIATE_TEST_SUITE_P(
    Layout, MainWindowButtons,
    testing::Values(
        ButtonCase{"cmdGo", "启动", QRect(7440, 600, 1695, 810), 0x00C000},
        ButtonCase{"cmdStop", "停止", QRect(7440, 2160, 1695, 765), 0x8080FF},
        ButtonCase{"cmdHelp", "?", QRect(8760, 0, 600, 495), 0xC0E0FF},
        ButtonCase{"cmdparaset", "测试参数设定", QRect(120, 120, 1800, 570), 0xFFC0C0},
        ButtonCase{"CmdCheck", "本机自检", QRect(4020, 120, 1800, 570), 0xFFC0C0},
        ButtonCase{"cmdSaveSet", "自动保存", QRect(2070, 780, 1800, 570), 0xFFC0C0},
        ButtonCase{"cmdDataBase", "查询过往纪录", QRect(4020, 1440, 1800, 570), 0xFFC0C0},
        ButtonCase{"cmdCentral", "中心数据库", QRect(120, 2100, 1800, 570), 0xFFC0C0},
        ButtonCase{"cmdStatistics", "统计分析", QRect(4020, 2100, 1800, 570), 0xFFC0C0}));

// The buttons to the windows of our own are buttons of the panel: its font, its size, inside it,
// their captions whole.
TEST(MainWindow, TheStatisticsAndCentralButtonsAreButtonsOfThePanel) {
    frmMain window;
    auto* panel = window.findChild<QFrame*>(QStringLiteral("Frame4"));
    ASSERT_NE(panel, nullptr);
    for (QPushButton* button : {window.cmdStatistics(), window.cmdCentral()}) {
        EXPECT_EQ(button->parentWidget(), panel);
        EXPECT_EQ(button->font(), window.cmdparaset()->font());
        EXPECT_EQ(button->size(), window.cmdparaset()->size());
        // The panel's own rect is used rather than its geometry, because a child's geometry is
        // given in its parent's coordinates.
        EXPECT_TRUE(panel->rect().contains(button->geometry())) << button->text().toStdString();
        // Strict less-than: the caption's advance in the button's font must be narrower than the
        // button itself.
        EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()), button->width());
        // Every other button of the panel, including the other one of the pair, must stay clear of
        // this one.
        for (QPushButton* other : panel->findChildren<QPushButton*>()) {
            if (other != button) {
                EXPECT_FALSE(button->geometry().intersects(other->geometry()));
            }
        }
    }
    EXPECT_TRUE(panel->rect().contains(window.lblCentral()->geometry()));
    EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("cmdHelp"))->parentWidget(), &window);
    // The whole frame, title bar included, must fit within 768 pixels of height.
    EXPECT_LE(window.frameGeometry().height(), 768);
}

TEST(MainWindow, PanelsLinesAndFieldsCarryTheirNamesAndColours) {
    frmMain window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("安全性能综合测试仪"));
    EXPECT_EQ(window.size(), QSize(634, 525));
    // Result lines start empty on 0xEEEB98, the same colour that clearResultLines restores in a
    // later test.
    for (int i = 0; i < frmMain::kResultLines; ++i) {
        auto* line = window.findChild<QLabel*>(QStringLiteral("lblResult(%1)").arg(i));
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->text().isEmpty());
        EXPECT_EQ(WidgetStyle::background(line), 0xEEEB98u);
    }
    // Indexed by the number in each label's object name; after the first entry, two colours
    // alternate.
    const std::uint32_t summaryColours[] = {0xC6F3D8, 0xFBDAB4, 0xB2E1D8, 0xFBDAB4,
                                            0xB2E1D8, 0xFBDAB4, 0xB2E1D8};
    for (int i = 0; i < frmMain::kSummaryLines; ++i) {
        auto* line = window.findChild<QLabel*>(QStringLiteral("lblparadis(%1)").arg(i));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(WidgetStyle::background(line), summaryColours[i]);
    }
    // Index 10 is left out because that note is a QLineEdit named txtNote(10), which is checked
    // below.
    for (int index : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}) {
        EXPECT_NE(window.findChild<QLabel*>(QStringLiteral("lblNote(%1)").arg(index)), nullptr)
            << index;
    }
    EXPECT_EQ(window.lblNote(4)->width(), Twips::toPixels(2880));
    auto* barcode = window.findChild<QLineEdit*>(QStringLiteral("txtNote(10)"));
    ASSERT_NE(barcode, nullptr);
    // The barcode's text colour is RGB(0, 128, 0).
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
    // Two calls toggle the window: first maximised, then back to normal.
    window.ToggleMaximize();
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    window.ToggleMaximize();
    EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);
    // Once the window is minimised, ToggleMaximize must neither restore nor maximise it.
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
        // Only direct children are compared, so the panel buttons are covered through the geometry
        // of their frame.
        for (QWidget* other : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != label) {
                EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                    << label->objectName().toStdString() << " over "
                    << other->objectName().toStdString();
            }
        }
    }
    // The longest state text is shown with the alert flag set. Its word-wrapped, centred bounding
    // box must then lie inside the contents rect, so text wrapping onto more lines than the label
    // holds fails.
    const QString longest = QStringLiteral("测试仪 Com1 断开，等待重连");
    window.showLineState(window.lblTesterLine(), longest, true);
    QLabel* tester = window.lblTesterLine();
    const QRect needed = tester->fontMetrics().boundingRect(
        tester->contentsRect(), Qt::TextWordWrap | Qt::AlignCenter, longest);
    EXPECT_TRUE(tester->contentsRect().contains(needed))
        << needed.x() << "," << needed.y() << " " << needed.width() << "x" << needed.height()
        << " in " << tester->width() << "x" << tester->height();
    // Only the tester is in its alert state here, so the two backgrounds must differ.
    EXPECT_NE(WidgetStyle::background(window.lblTesterLine()),
              WidgetStyle::background(window.lblScannerLine()));
}

// A tester line that is down, absent or lost, reads as plainly as a failed verdict: bold, white
// on red, as big as the buttons' captions, and the green of "启动" goes grey until it is back.
TEST(MainWindow, ATesterLineThatIsDownStandsOutAndGreysTheStartButton) {
    frmMain window;
    QLabel* tester = window.lblTesterLine();
    // true marks the line as down and changes both the label and cmdGo; false below restores both.
    window.showLineState(tester, QStringLiteral("测试仪 Com1 未连接"), true);
    EXPECT_TRUE(tester->font().bold());
    EXPECT_GE(tester->font().pointSizeF(), 12);
    EXPECT_EQ(WidgetStyle::background(tester), 0x0000D0u);
    EXPECT_EQ(tester->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(WidgetStyle::background(window.cmdGo()), 0xC0C0C0u);

    window.showLineState(tester, QStringLiteral("测试仪 Com1 已连接"), false);
    EXPECT_EQ(WidgetStyle::background(tester), 0xFFC0C0u);
    EXPECT_EQ(tester->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(WidgetStyle::background(window.cmdGo()), 0x00C000u);

    // The scanner's line stands out alone; it leaves "启动" as it is.
    window.showLineState(window.lblScannerLine(), QStringLiteral("扫描器 Com2 断开，等待重连"),
                         true);
    EXPECT_EQ(WidgetStyle::background(window.lblScannerLine()), 0x0000D0u);
    EXPECT_EQ(WidgetStyle::background(window.cmdGo()), 0x00C000u);
}

namespace {

// Measures the text on a single line, so a caption that fits only by wrapping counts as not whole.
bool fitsWhole(const QLabel* label) {
    return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
}

} // namespace

// At the designed size and any other, every caption of the information panel shows whole: where
// the place cannot hold it at 9 points the font steps down.
TEST(MainWindow, EveryCaptionOfTheInformationPanelShowsWhole) {
    frmMain window;
    // Sizes are the designed one, wider, taller and smaller. ResizeForm is called explicitly after
    // each resize, so the layout is recomputed before anything is measured.
    for (const QSize size : {window.size(), QSize(1024, 700), QSize(634, 1000), QSize(500, 380)}) {
        window.resize(size);
        window.ResizeForm();
        const QList<QLabel*> captions = window.findChildren<QLabel*>(
            QRegularExpression(QStringLiteral("^lblCaption\\(\\d+\\)$")));
        // Exactly thirteen labels must match lblCaption(n); a missing or extra one stops the loop
        // before any caption is measured.
        ASSERT_EQ(captions.size(), 13);
        for (const QLabel* caption : captions) {
            EXPECT_TRUE(fitsWhole(caption))
                << caption->text().toStdString() << " at " << size.width() << "x" << size.height();
        }
    }
    window.resize(634, 525);
    window.ResizeForm();
    // At the designed size, captions 9, 3, 8 and 13 must have stepped below 9 points, while
    // caption 1 stays at exactly 9.
    for (const char* name : {"测试时间", "产品名称", "测试日期", "本批批量"}) {
        const auto* caption = window.findChild<QLabel*>(
            QStringLiteral("lblCaption(%1)")
                .arg(std::map<std::string, int>{
                    {"测试时间", 9}, {"产品名称", 3}, {"测试日期", 8}, {"本批批量", 13}}
                         .at(name)));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QString::fromUtf8(name));
        EXPECT_LT(caption->font().pointSizeF(), 9) << name;
    }
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblCaption(1)"))->font().pointSizeF(), 9);
}

// A value too long for its box keeps its font and shows its whole text as the box's tooltip; a
// value that fits has none.
TEST(MainWindow, AValueTooLongForItsBoxShowsWholeAsATooltip) {
    frmMain window;
    const QString longName = QStringLiteral("示例电器有限公司出品的电热水壶");
    window.showNote(3, longName);
    EXPECT_EQ(window.lblNote(3)->text(), longName);
    // The full text is kept rather than elided, and fitsWhole confirms that it overflows.
    EXPECT_FALSE(fitsWhole(window.lblNote(3)));
    EXPECT_EQ(window.lblNote(3)->toolTip(), longName);
    window.showNote(3, QStringLiteral("电水壶"));
    EXPECT_TRUE(window.lblNote(3)->toolTip().isEmpty());
    // A box made wide enough by a larger window drops the tooltip.
    window.showNote(3, QStringLiteral("示例电器有限公司"));
    EXPECT_EQ(window.lblNote(3)->toolTip(), QStringLiteral("示例电器有限公司"));
    // Only the width doubles; ResizeForm alone must re-evaluate the tooltip, with no new showNote
    // call.
    window.resize(window.width() * 2, window.height());
    window.ResizeForm();
    EXPECT_TRUE(fitsWhole(window.lblNote(3)));
    EXPECT_TRUE(window.lblNote(3)->toolTip().isEmpty());
}
