#include "statistics/YieldCalculator.h"

#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/SqliteStatement.h"

#include <QStringList>
#include <QVariantList>
#include <sqlite3.h>

namespace {

// How many virtual-machine steps SQLite runs between two looks at the stop request: often
// enough to stop within milliseconds, seldom enough to cost nothing measurable.
constexpr int kStepsBetweenLooks = 10000;

// A WHERE condition with ? placeholders and the values bound to them, in order.
struct Condition {
    QString sql;
    QVariantList values;
};

// The product and line asked for, and the date range when `withDates`. The dates lead through
// their index; a unary + keeps the other columns from being looked up through theirs.
Condition scopeCondition(const StatisticsScope& scope, bool withDates) {
    QStringList terms;
    QVariantList values;
    if (withDates) {
        terms << QStringLiteral("testdate >= ? AND testdate <= ?");
        values << scope.firstDate << scope.lastDate;
    }
    if (scope.productNamePrefix) {
        terms << QStringLiteral("substr(+productname, 1, ?) = ?");
        values << qint64(scope.productNamePrefix->toUcs4().size()) << *scope.productNamePrefix;
    }
    if (scope.productType) {
        terms << QStringLiteral("+producttype = ?");
        values << *scope.productType;
    }
    if (scope.lineNo) {
        terms << QStringLiteral("+lineno = ?");
        values << *scope.lineNo;
    }
    if (terms.isEmpty()) {
        return {QStringLiteral("1"), {}};
    }
    return {terms.join(QStringLiteral(" AND ")), values};
}

qint64 integer(const SqliteStatement& statement, int column) {
    return statement.column(column).toLongLong();
}

std::optional<double> real(const SqliteStatement& statement, int column) {
    const QVariant value = statement.column(column);
    if (value.isNull()) {
        return std::nullopt;
    }
    return value.toDouble();
}

void readPeriods(Database& database, const StatisticsScope& scope, YieldFigures& figures) {
    const Condition condition = scopeCondition(scope, true);
    const QString period =
        scope.singleDay() ? QStringLiteral("substr(testtime, 1, 2)") : QStringLiteral("testdate");
    SqliteStatement select(database.handle(),
                           QStringLiteral("SELECT %1, count(*), sum(allpass <> 0) FROM record "
                                          "WHERE %2 GROUP BY 1 ORDER BY 1")
                               .arg(period, condition.sql),
                           ErrorNumber::DatabaseQuery);
    select.bindAll(condition.values);
    figures.perHour = scope.singleDay();
    while (select.step()) {
        YieldFigures::Period entry{select.column(0).toString(), integer(select, 1),
                                   integer(select, 2)};
        figures.tests += entry.tests;
        figures.passed += entry.passed;
        figures.periods.push_back(std::move(entry));
    }
}

// The six item groups of the failed tests as rows of one list, each kept once
// (MATERIALIZED) rather than looked up six times. The verdict is written as two equalities so
// that both lead through the (allpass, testdate) index and only failed tests are read.
QString failedItemsSql(const QString& condition) {
    QStringList groups;
    QStringList arms;
    for (int n = 1; n <= kSlotCount; ++n) {
        groups << QStringLiteral("kind%1, pass%1, measured%1, second%1").arg(n);
        arms << QStringLiteral(
                    "SELECT kind%1, pass%1, trim(measured%1), trim(second%1) FROM failed")
                    .arg(n);
    }
    return QStringLiteral(
               "WITH failed AS MATERIALIZED (SELECT %1 FROM record WHERE %2 AND "
               "(allpass = 0 OR allpass IS NULL)), "
               "items(kind, pass, reading, lim) AS (%3), "
               "rated AS (SELECT kind, reading, CASE WHEN reading GLOB '[0-9]*' AND lim GLOB "
               "'[0-9]*' AND ltrim(reading, '0123456789.') = ltrim(lim, '0123456789.') AND "
               "CAST(lim AS REAL) > 0 THEN CAST(reading AS REAL) / CAST(lim AS REAL) END AS ratio "
               "FROM items WHERE kind BETWEEN 1 AND 6 AND ifnull(pass, 0) = 0) "
               "SELECT kind, count(*), sum(ifnull(reading, '') = ''), count(ratio), avg(ratio), "
               "min(ratio), max(ratio) FROM rated GROUP BY kind ORDER BY count(*) DESC, kind")
        .arg(groups.join(QStringLiteral(", ")), condition,
             arms.join(QStringLiteral(" UNION ALL ")));
}

void readFailures(Database& database, const StatisticsScope& scope, YieldFigures& figures) {
    const Condition condition = scopeCondition(scope, true);
    SqliteStatement select(database.handle(), failedItemsSql(condition.sql),
                           ErrorNumber::DatabaseQuery);
    select.bindAll(condition.values);
    while (select.step()) {
        figures.failures.push_back({ItemKind(integer(select, 0)), integer(select, 1),
                                    integer(select, 2), integer(select, 3), real(select, 4),
                                    real(select, 5), real(select, 6)});
    }
}

// min() picks each product's first test, and SQLite takes the bare column `allpass` from that
// very row. Both halves are answered from covering indexes.
void readFirstPasses(Database& database, const StatisticsScope& scope, YieldFigures& figures) {
    const Condition condition = scopeCondition(scope, false);
    SqliteStatement select(
        database.handle(),
        QStringLiteral("SELECT count(*), sum(passed) FROM ("
                       "SELECT min(testdate || testtime) AS first, allpass <> 0 AS passed "
                       "FROM record WHERE productbarcode <> '' AND %1 GROUP BY productbarcode "
                       "UNION ALL "
                       "SELECT min(testdate || testtime), allpass <> 0 FROM record "
                       "WHERE productbarcode = '' AND productno <> '' AND %1 GROUP BY productno"
                       ") WHERE substr(first, 1, 8) BETWEEN ? AND ?")
            .arg(condition.sql),
        ErrorNumber::DatabaseQuery);
    select.bindAll(condition.values + condition.values +
                   QVariantList{scope.firstDate, scope.lastDate});
    select.step();
    figures.products = integer(select, 0);
    figures.firstPassProducts = integer(select, 1);
}

// Lets the stop request interrupt the statement that is running, for as long as it lives.
class StopWatch {
public:
    StopWatch(Database& database, std::stop_token stop)
        : db_(database.handle()), stop_(std::move(stop)) {
        sqlite3_progress_handler(db_, kStepsBetweenLooks, &StopWatch::look, this);
    }
    ~StopWatch() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

private:
    static int look(void* self) { return static_cast<StopWatch*>(self)->stop_.stop_requested(); }

    sqlite3* db_;
    std::stop_token stop_;
};

} // namespace

std::optional<YieldFigures> YieldCalculator::compute(Database& database,
                                                     const StatisticsScope& scope,
                                                     std::stop_token stop,
                                                     const std::function<void(int)>& stageDone) {
    using Stage = void (*)(Database&, const StatisticsScope&, YieldFigures&);
    constexpr Stage kSteps[kStages] = {readPeriods, readFailures, readFirstPasses};
    YieldFigures figures;
    const StopWatch watch(database, stop);
    for (int done = 0; done < kStages; ++done) {
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        try {
            kSteps[done](database, scope, figures);
        } catch (const AppError&) {
            if (stop.stop_requested()) {
                return std::nullopt;
            }
            throw;
        }
        if (stageDone) {
            stageDone(done + 1);
        }
    }
    return figures;
}
