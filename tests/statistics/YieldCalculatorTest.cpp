/*
 * Checks the yield figures YieldCalculator computes from a record database for a scope of dates,
 * optionally narrowed to a line, a product name prefix or a product type. A shared file of
 * hand-counted records drives a table of cases. Each case is compared field by field: tests and
 * passes, products and first-pass products, the daily or hourly periods, and the failures of each
 * item kind with their reading-to-limit ratios. Further tests cover range items, products first
 * tested on another line, blank readings, the rate helpers, and stopping the computation through a
 * stop token and its stage callback.
 */
#include "statistics/YieldCalculator.h"
#include "YieldFile.h"
#include "common/AppError.h"
#include "platform/Database.h"
#include "settings/Defaults.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

using Item = YieldFile::Item;

// Ten tests from 1 to 3 March 2024, with one before and one after. Counted by hand:
// A fails, then passes on retest; B passes; C (no barcode, product number P7) fails twice, the
// second time stopped before its insulation item, then passes; D was first tested on 29 February
// and passes its retest in the range; E carries barcode E1 and the same product number P7 as C,
// so it is another product; F fails three items; one test has neither barcode nor number.
const QList<YieldFile::Record> kRecords = {
    {"20240229",
     "15:00:00",
     "D1",
     "P4",
     "电饭煲",
     "T1",
     "L1",
     false,
     {{0, 1, "300mΩ", false, "100mΩ"}}},
    {"20240301",
     "08:10:00",
     "A1",
     "P1",
     "电饭煲",
     "T1",
     "L1",
     false,
     {{0, 1, "150mΩ", false, "100mΩ"}, {1, 2, "500MΩ", true, "2MΩ"}}},
    {"20240301",
     "08:20:00",
     "A1",
     "P1",
     "电饭煲",
     "T1",
     "L1",
     true,
     {{0, 1, "80mΩ", true, "100mΩ"}, {1, 2, "500MΩ", true, "2MΩ"}}},
    {"20240301",
     "09:05:00",
     "B1",
     "P2",
     "电饭煲",
     "T1",
     "L1",
     true,
     {{0, 1, "90mΩ", true, "100mΩ"}}},
    {"20240302",
     "10:00:00",
     "",
     "P7",
     "电饭煲",
     "T1",
     "L1",
     false,
     {{0, 3, "25.00mA", false, "20.00mA"}}},
    {"20240302",
     "10:30:00",
     "",
     "P7",
     "电饭煲",
     "T1",
     "L1",
     false,
     {{0, 3, "30.00mA", false, "20.00mA"}, {1, 2, "", false, "2MΩ"}}},
    {"20240302", "14:00:00", "D1", "P4", "电饭煲", "T1", "L1", true, {}},
    {"20240303",
     "11:00:00",
     "",
     "P7",
     "电饭煲",
     "T1",
     "L1",
     true,
     {{0, 3, "5.00mA", true, "20.00mA"}}},
    {"20240303", "16:00:00", "E1", "P7", "电饭煲", "T1", "L2", true, {}},
    {"20240303",
     "16:30:00",
     "F1",
     "P9",
     "电水壶",
     "T2",
     "L1",
     false,
     {{0, 1, ">600mΩ", false, "100mΩ"},
      {2, 2, "0.5MΩ", false, "2MΩ"},
      {4, 3, "22.00mA", false, "20.00mA"}}},
    {"20240303", "17:00:00", "", "", "电饭煲", "T1", "L1", true, {}},
    {"20240304", "08:00:00", "G1", "P10", "电饭煲", "T1", "L1", true, {}},
};

// Expected counts of one period, found by its label: a yyyyMMdd day for a range, a two-digit hour
// for a single day.
struct Period {
    const char* label;
    qint64 tests;
    qint64 passed;
};

// Expected failures of one item kind. The ratios are absent where no failed reading could be
// compared with its limit.
struct Failures {
    ItemKind kind;
    qint64 failed;
    qint64 untested;
    qint64 compared;
    std::optional<double> mean;
    std::optional<double> lowest;
    std::optional<double> highest;
};

struct YieldCase {
    const char* name;
    StatisticsScope scope;
    qint64 tests;
    qint64 passed;
    qint64 products;
    qint64 firstPassProducts;
    std::vector<Period> periods;
    std::vector<Failures> failures;
};

void PrintTo(const YieldCase& c, std::ostream* os) {
    *os << c.name;
}

// A scope of dates only, with no line, name or type filter. Both ends are inclusive yyyyMMdd
// strings, so ThreeDays counts the tests of 3 March.
StatisticsScope range(const char* first, const char* last) {
    return {first, last, std::nullopt, std::nullopt, std::nullopt};
}

StatisticsScope withLine(const char* line) {
    StatisticsScope scope = range("20240301", "20240303");
    scope.lineNo = line;
    return scope;
}

StatisticsScope withName(const char* prefix) {
    StatisticsScope scope = range("20240301", "20240303");
    scope.productNamePrefix = QString::fromUtf8(prefix);
    return scope;
}

StatisticsScope withType(const char* type) {
    StatisticsScope scope = range("20240301", "20240303");
    scope.productType = type;
    return scope;
}

// In ThreeDays, D1's first test lies before the range, so the products are A1, B1, C, E1 and F1,
// and only B1 and E1 pass first time. Withstand ratios are 25/20, 30/20 and 22/20, and ">600mΩ"
// fails with no ratio. Failures list most failed first, ties in kind order. On 3 March alone C is
// no new product, leaving E1 and F1. Type T1 drops F1, so withstand's mean is (1.25 + 1.5) / 2 =
// 1.375.
const YieldCase kCases[] = {
    {"ThreeDays",
     range("20240301", "20240303"),
     10,
     6,
     5,
     2,
     {{"20240301", 3, 2}, {"20240302", 3, 1}, {"20240303", 4, 3}},
     {{ItemKind::Withstand, 3, 0, 3, (1.25 + 1.5 + 1.1) / 3, 1.1, 1.5},
      {ItemKind::Ground, 2, 0, 1, 1.5, 1.5, 1.5},
      {ItemKind::Insulation, 2, 1, 1, 0.25, 0.25, 0.25}}},
    {"SingleDayPerHour",
     range("20240303", "20240303"),
     4,
     3,
     2,
     1,
     {{"11", 1, 1}, {"16", 2, 1}, {"17", 1, 1}},
     {{ItemKind::Ground, 1, 0, 0, std::nullopt, std::nullopt, std::nullopt},
      {ItemKind::Insulation, 1, 0, 1, 0.25, 0.25, 0.25},
      {ItemKind::Withstand, 1, 0, 1, 1.1, 1.1, 1.1}}},
    {"EmptyRange", range("20240310", "20240320"), 0, 0, 0, 0, {}, {}},
    {"OneLine", withLine("L2"), 1, 1, 1, 1, {{"20240303", 1, 1}}, {}},
    {"ProductNamePrefix",
     withName("电水"),
     1,
     0,
     1,
     0,
     {{"20240303", 1, 0}},
     {{ItemKind::Ground, 1, 0, 0, std::nullopt, std::nullopt, std::nullopt},
      {ItemKind::Insulation, 1, 0, 1, 0.25, 0.25, 0.25},
      {ItemKind::Withstand, 1, 0, 1, 1.1, 1.1, 1.1}}},
    {"ProductType",
     withType("T1"),
     9,
     6,
     4,
     2,
     {{"20240301", 3, 2}, {"20240302", 3, 1}, {"20240303", 3, 3}},
     {{ItemKind::Withstand, 2, 0, 2, 1.375, 1.25, 1.5},
      {ItemKind::Ground, 1, 0, 1, 1.5, 1.5, 1.5},
      {ItemKind::Insulation, 1, 1, 0, std::nullopt, std::nullopt, std::nullopt}}},
};

// One file serves every case: it is built once per suite and opened read-only by each case, so no
// case changes another's data.
class YieldFiguresTest : public testing::TestWithParam<YieldCase> {
protected:
    static void SetUpTestSuite() {
        file = new YieldFile;
        file->add(kRecords);
    }
    static void TearDownTestSuite() { delete file; }

    // A default stop token never requests a stop, so the figures are expected and dereferenced
    // unchecked.
    static YieldFigures compute(const StatisticsScope& scope) {
        Database database;
        database.open(file->path(), Defaults::databasePassword(), Database::Access::ReadOnly);
        return *YieldCalculator::compute(database, scope, {});
    }

    static inline YieldFile* file = nullptr;
};

void expectNear(const std::optional<double>& actual, const std::optional<double>& expected) {
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-9);
    }
}

TEST_P(YieldFiguresTest, MatchesTheHandCount) {
    const YieldCase& c = GetParam();
    const YieldFigures figures = compute(c.scope);
    EXPECT_EQ(figures.tests, c.tests);
    EXPECT_EQ(figures.passed, c.passed);
    EXPECT_EQ(figures.failed(), c.tests - c.passed);
    EXPECT_EQ(figures.products, c.products);
    EXPECT_EQ(figures.firstPassProducts, c.firstPassProducts);
    // Hourly periods are expected exactly when the first and last dates are the same day.
    EXPECT_EQ(figures.perHour, c.scope.singleDay());
    // Every hour of a single day, every day of a longer range, in order; those not listed in
    // the case hold no tests.
    const QDate first = QDate::fromString(c.scope.firstDate, QStringLiteral("yyyyMMdd"));
    const QDate last = QDate::fromString(c.scope.lastDate, QStringLiteral("yyyyMMdd"));
    // A single day has 24 hourly periods and a range of days one per day, for example 11 for 10 to
    // 20 March.
    const qint64 periods = c.scope.singleDay() ? 24 : first.daysTo(last) + 1;
    ASSERT_EQ(qint64(figures.periods.size()), periods);
    size_t listed = 0;
    for (qint64 i = 0; i < periods; ++i) {
        const YieldFigures::Period& period = figures.periods[size_t(i)];
        const QString label = c.scope.singleDay()
                                  ? QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))
                                  : first.addDays(i).toString(QStringLiteral("yyyyMMdd"));
        EXPECT_EQ(period.label, label);
        // A case must list its periods in label order, since only the next listed one is compared.
        // Every other period needs zero tests and no pass rate.
        if (listed < c.periods.size() && label == QLatin1String(c.periods[listed].label)) {
            EXPECT_EQ(period.tests, c.periods[listed].tests) << label.toStdString();
            EXPECT_EQ(period.passed, c.periods[listed].passed) << label.toStdString();
            ++listed;
        } else {
            EXPECT_EQ(period.tests, 0) << label.toStdString();
            EXPECT_FALSE(period.passRate()) << label.toStdString();
        }
    }
    EXPECT_EQ(listed, c.periods.size());
    ASSERT_EQ(figures.failures.size(), c.failures.size());
    for (size_t i = 0; i < c.failures.size(); ++i) {
        // Names the item kind in any failure message, since the cases sit in one loop.
        SCOPED_TRACE(itemKindName(c.failures[i].kind).toStdString());
        const YieldFigures::KindFailures& actual = figures.failures[i];
        EXPECT_EQ(actual.kind, c.failures[i].kind);
        EXPECT_EQ(actual.failed, c.failures[i].failed);
        EXPECT_EQ(actual.untested, c.failures[i].untested);
        EXPECT_EQ(actual.compared, c.failures[i].compared);
        expectNear(actual.meanRatio, c.failures[i].mean);
        expectNear(actual.lowestRatio, c.failures[i].lowest);
        expectNear(actual.highestRatio, c.failures[i].highest);
    }
}

INSTANTIATE_TEST_SUITE_P(HandCounted, YieldFiguresTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Checked by hand against the bounds of the ranges: 23.77A over 20.0A is 118.9%, 6888W over
// 6000W 114.8%, 500W under 1000W 50%.
TEST(YieldFailuresTest, RangeItemsAreMeasuredAgainstTheBoundTheyBroke) {
    YieldFile file;
    file.add(
        {{"20240301",
          "08:00:00",
          "R1",
          "P1",
          "电饭煲",
          "T1",
          "L1",
          false,
          {{0, 5, "6888W", false, "1000W", "6000W"}, {1, 6, "23.77A", false, "1.0A", "20.0A"}}},
         {"20240301",
          "09:00:00",
          "R2",
          "P2",
          "电饭煲",
          "T1",
          "L1",
          false,
          {{0, 5, "500W", false, "1000W", "6000W"}}}});
    Database database;
    database.open(file.path(), Defaults::databasePassword(), Database::Access::ReadOnly);
    // Both power readings failed and both are compared: 6888W broke the upper 6000W for 1.148, and
    // 500W broke the lower 1000W for 0.5. Power leads with two failures to startup's one, whose
    // 23.77A over 20.0A gives 1.1885.
    const auto figures = YieldCalculator::compute(database, range("20240301", "20240301"), {});
    ASSERT_TRUE(figures);
    ASSERT_EQ(figures->failures.size(), 2U);
    const YieldFigures::KindFailures& power = figures->failures[0];
    EXPECT_EQ(power.kind, ItemKind::Power);
    EXPECT_EQ(power.compared, 2);
    expectNear(power.lowestRatio, 0.5);
    expectNear(power.highestRatio, 1.148);
    const YieldFigures::KindFailures& startup = figures->failures[1];
    EXPECT_EQ(startup.kind, ItemKind::Startup);
    expectNear(startup.highestRatio, 1.1885);
}

// M1 fails its first test on line L1 and passes on L2 the next day; N1 is tested on L2 only.
// Line L2 was the first to test N1 alone; for M1 it was a retest.
TEST(YieldFirstTestTest, AProductFirstTestedOnAnotherLineIsARetestThere) {
    YieldFile file;
    file.add({{"20240301", "08:00:00", "M1", "P1", "电饭煲", "T1", "L1", false, {}},
              {"20240302", "09:00:00", "M1", "P1", "电饭煲", "T2", "L2", true, {}},
              {"20240302", "10:00:00", "N1", "P2", "电饭煲", "T2", "L2", true, {}}});
    Database database;
    database.open(file.path(), Defaults::databasePassword(), Database::Access::ReadOnly);
    struct Case {
        const char* name;
        StatisticsScope scope;
        qint64 tests;
        qint64 products;
        qint64 firstPassProducts;
    };
    StatisticsScope typeT2 = range("20240301", "20240303");
    typeT2.productType = QStringLiteral("T2");
    // Products counted are those whose first test ever falls in the scope. On L2 and type T2 only
    // N1 is new and it passed. On L1, M1 is new but failed. Over every line, M1 and N1 count, with
    // only N1 passing first time.
    const Case cases[] = {
        {"line L2", withLine("L2"), 2, 1, 1},
        {"line L1", withLine("L1"), 1, 1, 0},
        {"type T2", typeT2, 2, 1, 1},
        {"every line", range("20240301", "20240303"), 3, 2, 1},
    };
    for (const Case& c : cases) {
        const auto figures = YieldCalculator::compute(database, c.scope, {});
        ASSERT_TRUE(figures) << c.name;
        EXPECT_EQ(figures->tests, c.tests) << c.name;
        EXPECT_EQ(figures->products, c.products) << c.name;
        EXPECT_EQ(figures->firstPassProducts, c.firstPassProducts) << c.name;
    }
}

// Files of other programs may hold blanks where this one stores no reading.
TEST(YieldFailuresTest, AnItemStoredWithBlankReadingsWasNeverTested) {
    YieldFile file;
    // The first insulation reading holds only spaces and counts as failed and untested, like an
    // empty one. The second compares 0.5 with 2.
    file.add({{"20240301",
               "08:00:00",
               "R1",
               "P1",
               "电饭煲",
               "T1",
               "L1",
               false,
               {{0, 2, "   ", false, "2MΩ"}, {1, 2, "0.5MΩ", false, "2MΩ"}}}});
    Database database;
    database.open(file.path(), Defaults::databasePassword(), Database::Access::ReadOnly);
    const auto figures = YieldCalculator::compute(database, range("20240301", "20240301"), {});
    ASSERT_TRUE(figures);
    ASSERT_EQ(figures->failures.size(), 1U);
    EXPECT_EQ(figures->failures[0].failed, 2);
    EXPECT_EQ(figures->failures[0].untested, 1);
    EXPECT_EQ(figures->failures[0].compared, 1);
}

TEST(YieldRatesTest, NothingCountedHasNoRate) {
    const YieldFigures empty;
    EXPECT_FALSE(empty.passRate());
    EXPECT_FALSE(empty.firstPassYield());
    // The pass rate divides passes by tests, 6 of 10 giving 0.6. The first-pass yield divides
    // first-pass products by products, 2 of 5 giving 0.4. With nothing counted, both are absent.
    YieldFigures some;
    some.tests = 10;
    some.passed = 6;
    some.products = 5;
    some.firstPassProducts = 2;
    EXPECT_DOUBLE_EQ(*some.passRate(), 0.6);
    EXPECT_DOUBLE_EQ(*some.firstPassYield(), 0.4);
}

TEST(YieldCancelTest, AStopRequestedBeforeAStepGivesNoFigures) {
    YieldFile file;
    file.add(kRecords);
    Database database;
    database.open(file.path(), Defaults::databasePassword(), Database::Access::ReadOnly);
    std::stop_source stop;
    // A stop already requested before the call gives no figures at all.
    stop.request_stop();
    EXPECT_FALSE(
        YieldCalculator::compute(database, range("20240301", "20240303"), stop.get_token()));

    // Stopped once the first step is done: the second never runs.
    std::stop_source later;
    std::vector<int> stages;
    // The callback gets each finished stage number and requests a stop here, so only stage 1 is
    // reported and no figures come back.
    const auto figures = YieldCalculator::compute(database, range("20240301", "20240303"),
                                                  later.get_token(), [&](int stage) {
                                                      stages.push_back(stage);
                                                      later.request_stop();
                                                  });
    EXPECT_FALSE(figures);
    EXPECT_EQ(stages, std::vector<int>{1});
}

TEST(YieldCancelTest, TheStagesAreReportedInOrder) {
    YieldFile file;
    Database database;
    database.open(file.path(), Defaults::databasePassword(), Database::Access::ReadOnly);
    std::vector<int> stages;
    // Even a file without records runs all three stages in order and returns figures.
    EXPECT_TRUE(YieldCalculator::compute(database, range("20240301", "20240303"), {},
                                         [&](int stage) { stages.push_back(stage); }));
    EXPECT_EQ(stages, (std::vector<int>{1, 2, 3}));
}

} // namespace
