/*
 * Checks how the main window rescales its controls. Each control keeps its designed geometry and
 * font size as a text record in a property. Parsing and writing that text is tested on its own
 * first. The Scaling fixture captures every child's geometry and point size before the window is
 * first shown. After any resize, each rectangle must equal the design scaled by width/634 and
 * height/525, rounded per component, with fonts scaled by height alone. Returning to the designed
 * size must give back the exact design, even after many resizes, a collapse or a minimise.
 */
#include "shell/GeometryRecord.h"
#include "shell/frmMain.h"
#include "support/EventPump.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVariant>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace std::chrono_literals;

namespace {

// One parse case: a name for the test output, the tag text, and the record expected, or nullopt
// for no record.
struct TagCase {
    const char* name;
    QString tag;
    std::optional<GeometryRecord> record;
};

// Lets gtest print each parameter by its name instead of as raw bytes.
void PrintTo(const TagCase& c, std::ostream* os) {
    *os << c.name;
}

class GeometryTags : public testing::TestWithParam<TagCase> {};

} // namespace

TEST_P(GeometryTags, ReadAsTheRecordIsWritten) {
    const TagCase& c = GetParam();
    EXPECT_EQ(GeometryRecord::fromTag(c.tag), c.record);
    // Only tags in the written form, ending in two spaces, are checked round-trip. "1 2 3 4 5"
    // reads as {1,2,3,4,0}, so writing it back could not match the input.
    if (c.record && c.tag.endsWith(QStringLiteral("  "))) {
        EXPECT_EQ(c.record->toTag(), c.tag);
    }
}

// Each number is read only when a space follows it, so the final 5 and the 8 are lost. Text with
// no numbers gives all zeros, and only an empty tag gives no record.
INSTANTIATE_TEST_SUITE_P(
    Tags, GeometryTags,
    testing::Values(
        TagCase{"Whole", "120 120 1800 570 12  ", GeometryRecord{120, 120, 1800, 570, 12}},
        TagCase{"Fractions", "0 16 449 31 21.75  ", GeometryRecord{0, 16, 449, 31, 21.75}},
        TagCase{"NoSpaceAfterTheLastNumber", "1 2 3 4 5", GeometryRecord{1, 2, 3, 4, 0}},
        TagCase{"NumbersRunOutEarly", "7 8", GeometryRecord{7, 0, 0, 0, 0}},
        TagCase{"NoNumberAtAll", "x", GeometryRecord{0, 0, 0, 0, 0}},
        TagCase{"Empty", "", std::nullopt}));

namespace {

// A control's geometry and font point size as designed, captured before any resize.
struct Designed {
    QRect place;
    double points;
};

// The real main window, shown, with every control's designed geometry taken before any resize.
class Scaling : public testing::Test {
protected:
    void SetUp() override {
        // Captured before show(), so no resize has touched any control yet.
        for (QWidget* control : window.findChildren<QWidget*>()) {
            designed[control] = {control->geometry(), control->font().pointSizeF()};
        }
        window.show();
        ASSERT_TRUE(pumpEventsUntil([this] { return window.isVisible(); }, 5s));
    }

    bool resizeTo(QSize size) {
        window.resize(size);
        // A resize is applied asynchronously, so the helper waits up to 5 s for the window to
        // report exactly that size.
        return pumpEventsUntil([this, size] { return window.size() == size; }, 5s);
    }

    // Every designed control at its place and font for the window's present size.
    void expectScaled(const char* when) {
        // Each component is rounded separately. At width 1268, x is 2, so cmdparaset at 8 8 120 38
        // becomes 16 8 240 38.
        const double x = window.width() / double(kDesigned.width());
        const double y = window.height() / double(kDesigned.height());
        for (const auto& [control, d] : designed) {
            const QRect expected(
                int(std::lround(d.place.x() * x)), int(std::lround(d.place.y() * y)),
                int(std::lround(d.place.width() * x)), int(std::lround(d.place.height() * y)));
            ASSERT_EQ(control->geometry(), expected) << when << " " << name(control);
            if (isCaption(control)) {
                // Captions may shrink below the scaled font to fit their text, so they get a
                // looser check in place of the exact font comparison below.
                expectCaptionFits(control, d.points * y, when);
                continue;
            }
            // Fonts follow the height factor only, so doubling the width alone keeps every font
            // size.
            ASSERT_DOUBLE_EQ(control->font().pointSizeF(), d.points * y)
                << when << " " << name(control);
        }
    }

    void expectDesigned(const char* when) {
        for (const auto& [control, d] : designed) {
            ASSERT_EQ(control->geometry(), d.place) << when << " " << name(control);
            // After a return to the designed size, geometry and fonts must match exactly, with no
            // rounding left over from earlier sizes.
            ASSERT_EQ(control->font().pointSizeF(), d.points) << when << " " << name(control);
        }
    }

    static std::string name(const QWidget* control) { return control->objectName().toStdString(); }

    // A caption of the information panel takes the scaled font, or a smaller one where the scaled
    // one would not fit its place.
    static bool isCaption(const QWidget* control) {
        return control->objectName().startsWith(QStringLiteral("lblCaption("));
    }
    static void expectCaptionFits(QWidget* control, double scaledPoints, const char* when) {
        auto* caption = static_cast<QLabel*>(control);
        // The 1e-9 margin absorbs floating-point error in the scaled point size.
        EXPECT_LE(caption->font().pointSizeF(), scaledPoints + 1e-9)
            << when << " " << name(control);
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width())
            << when << " " << name(control);
    }

    // The designed client size against which every scale factor is taken.
    static constexpr QSize kDesigned{634, 525};
    frmMain window;
    std::map<QWidget*, Designed> designed;
};

struct SizeCase {
    const char* name;
    double width;
    double height;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class ScaledSizes : public Scaling, public testing::WithParamInterface<SizeCase> {};

} // namespace

TEST_P(ScaledSizes, MoveSizeAndRefontEveryControl) {
    const SizeCase& c = GetParam();
    ASSERT_EQ(window.size(), kDesigned);
    // Sizes are truncated. Uneven gives 634 × 1.37 = 868.58, so 868, and 525 × 1.11 = 582.75, so
    // 582.
    const QSize size(int(kDesigned.width() * c.width), int(kDesigned.height() * c.height));
    ASSERT_TRUE(resizeTo(size));
    expectScaled(c.name);
    ASSERT_TRUE(resizeTo(kDesigned));
    expectDesigned("restored");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaledSizes,
                         testing::Values(SizeCase{"DoubleWidth", 2, 1},
                                         SizeCase{"DoubleHeight", 1, 2},
                                         SizeCase{"DoubleBoth", 2, 2},
                                         SizeCase{"Smaller", 0.75, 0.6},
                                         SizeCase{"Uneven", 1.37, 1.11}));

TEST_F(Scaling, TwiceAsWideKeepsFontsAndHeights) {
    ASSERT_TRUE(resizeTo(QSize(kDesigned.width() * 2, kDesigned.height())));
    QPushButton* button = window.cmdparaset();
    // The width and x double, while the height, y and font stay as designed.
    EXPECT_EQ(button->geometry(), QRect(16, 8, 240, 38));
    EXPECT_EQ(button->font().pointSizeF(), 12);
    EXPECT_EQ(window.lblResult(0)->font().pointSizeF(), 21.75);
}

TEST_F(Scaling, RecordsKeepTheDesignedGeometryAsText) {
    // The record holds the design as text and is not rewritten by a resize to 900 by 700.
    EXPECT_EQ(window.cmdparaset()->property(GeometryRecord::kProperty).toString(),
              QStringLiteral("8 8 120 38 12  "));
    EXPECT_EQ(window.lblResult(0)->property(GeometryRecord::kProperty).toString(),
              QStringLiteral("0 16 449 31 21.75  "));
    ASSERT_TRUE(resizeTo(QSize(900, 700)));
    EXPECT_EQ(window.cmdparaset()->property(GeometryRecord::kProperty).toString(),
              QStringLiteral("8 8 120 38 12  "));
}

TEST_F(Scaling, MaximiseScalesAndRestoreGivesTheDesignBack) {
    window.showMaximized();
    // The maximised size arrives asynchronously, so the test waits until it differs from the
    // design.
    ASSERT_TRUE(pumpEventsUntil([this] { return window.size() != kDesigned; }, 5s));
    expectScaled("maximised");
    window.showNormal();
    ASSERT_TRUE(pumpEventsUntil([this] { return window.size() == kDesigned; }, 5s));
    expectDesigned("restored");
}

TEST_F(Scaling, ManyResizesLeaveNoDrift) {
    // The fixed seed makes the 40 sizes the same on every run. Each size is scaled from the
    // record, so no rounding error may build up.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> width(200, 1600);
    std::uniform_int_distribution<int> height(150, 1200);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(resizeTo(QSize(width(random), height(random))));
    }
    expectScaled("after many resizes");
    ASSERT_TRUE(resizeTo(kDesigned));
    expectDesigned("restored");
}

TEST_F(Scaling, ACollapsedOrMinimisedWindowComesBackWhole) {
    // A 1 by 1 size rounds many controls to zero, yet the design must come back whole.
    ASSERT_TRUE(resizeTo(QSize(1, 1)));
    ASSERT_TRUE(resizeTo(kDesigned));
    expectDesigned("after collapsing");
    window.showMinimized();
    // Lets the minimise be handled before the window is restored.
    QCoreApplication::processEvents();
    window.showNormal();
    ASSERT_TRUE(pumpEventsUntil([this] { return window.size() == kDesigned; }, 5s));
    expectDesigned("after minimising");
}

TEST_F(Scaling, AControlWithoutARecordIsLeftAlone) {
    auto* frame = window.findChild<QFrame*>(QStringLiteral("Frame1"));
    ASSERT_NE(frame, nullptr);
    // This label is added after SetUp and has no geometry record, so a resize must leave it where
    // it was set.
    auto* added = new QLabel(QStringLiteral("added"), frame);
    added->setGeometry(3, 4, 50, 20);
    QLabel* cleared = window.lblResult(5);
    // An emptied record also leaves lblResult(5) untouched. Its neighbour, which still has a
    // record, scales exactly by 2 on both axes.
    cleared->setProperty(GeometryRecord::kProperty, QString());
    const QRect clearedPlace = cleared->geometry();
    ASSERT_TRUE(resizeTo(QSize(kDesigned.width() * 2, kDesigned.height() * 2)));
    EXPECT_EQ(added->geometry(), QRect(3, 4, 50, 20));
    EXPECT_EQ(cleared->geometry(), clearedPlace);
    const QRect neighbour = designed.at(window.lblResult(4)).place;
    EXPECT_EQ(
        window.lblResult(4)->geometry(),
        QRect(neighbour.x() * 2, neighbour.y() * 2, neighbour.width() * 2, neighbour.height() * 2));
}
