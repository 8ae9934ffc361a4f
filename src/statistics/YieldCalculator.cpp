#include "statistics/YieldCalculator.h"

#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/SqliteStatement.h"
#include "platform/StatementInterrupt.h"
#include "records/TestRecord.h"
#include "statistics/FailureTally.h"

#include <QDate>
#include <QStringList>
#include <QVariantList>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int kHoursADay = 24;

// The columns read of each failed item group: kind, applied value, reading, second and third
// parameter.
constexpr int kFailedItemColumns = 5;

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

// Every hour of a single day, or every day of a longer range, so that a period without tests
// shows as one rather than vanishing.
QStringList periodLabels(const StatisticsScope& scope) {
    QStringList labels;
    if (scope.singleDay()) {
        for (int hour = 0; hour < kHoursADay; ++hour) {
            labels.append(QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')));
        }
        return labels;
    }
    const QString format = QStringLiteral("yyyyMMdd");
    const QDate last = QDate::fromString(scope.lastDate, format);
    for (QDate day = QDate::fromString(scope.firstDate, format); day.isValid() && day <= last;
         day = day.addDays(1)) {
        labels.append(day.toString(format));
    }
    return labels;
}

void readPeriods(Database& database, const StatisticsScope& scope, YieldFigures& figures) {
    const Condition condition = scopeCondition(scope, true);
    const QString period =
        scope.singleDay() ? QStringLiteral("substr(testtime, 1, 2)") : QStringLiteral("testdate");
    SqliteStatement select =
        database.statement(QStringLiteral("SELECT %1, count(*), sum(allpass <> 0) FROM record "
                                          "WHERE %2 GROUP BY 1 ORDER BY 1")
                               .arg(period, condition.sql),
                           ErrorNumber::DatabaseQuery);
    select.bindAll(condition.values);
    figures.perHour = scope.singleDay();
    std::map<QString, YieldFigures::Period> counted;
    while (select.step()) {
        YieldFigures::Period entry{select.column(0).toString(), integer(select, 1),
                                   integer(select, 2)};
        figures.tests += entry.tests;
        figures.passed += entry.passed;
        counted.emplace(entry.label, std::move(entry));
    }
    for (const QString& label : periodLabels(scope)) {
        const auto found = counted.find(label);
        figures.periods.push_back(found != counted.end() ? found->second
                                                         : YieldFigures::Period{label, 0, 0});
        if (found != counted.end()) {
            counted.erase(found);
        }
    }
    // A test time that names no hour of the day still counts, after the hours.
    for (auto& [label, entry] : counted) {
        figures.periods.push_back(std::move(entry));
    }
}

// Each item group of the failed tests as its failed kind (NULL unless the slot holds a kind and
// its pass flag is not true), its readings and its second and third parameters (the limit, or
// the bounds of a range). The verdict is written as two equalities
// so that both lead through the (allpass, testdate) index and only failed tests are read.
QString failedItemsSql(const QString& condition) {
    QStringList groups;
    for (int n = 1; n <= kSlotCount; ++n) {
        groups << QStringLiteral("CASE WHEN kind%1 BETWEEN 1 AND 6 AND ifnull(pass%1, 0) = 0 THEN "
                                 "kind%1 END, output%1, measured%1, second%1, third%1")
                      .arg(n);
    }
    return QStringLiteral("SELECT %1 FROM record WHERE %2 AND (allpass = 0 OR allpass IS NULL)")
        .arg(groups.join(QStringLiteral(", ")), condition);
}

void readFailures(Database& database, const StatisticsScope& scope, YieldFigures& figures) {
    const Condition condition = scopeCondition(scope, true);
    SqliteStatement select =
        database.statement(failedItemsSql(condition.sql), ErrorNumber::DatabaseQuery);
    select.bindAll(condition.values);
    FailureTally tally;
    while (select.step()) {
        for (int column = 0; column < kFailedItemColumns * kSlotCount;
             column += kFailedItemColumns) {
            if (const qint64 kind = select.columnInt64(column); kind != 0) {
                const bool tested =
                    TestRecord::isTested(int(kind), false, select.column(column + 1).toString(),
                                         select.column(column + 2).toString());
                tally.add(int(kind), tested, select.columnText(column + 2),
                          select.columnText(column + 3), select.columnText(column + 4));
            }
        }
    }
    figures.failures = tally.figures();
}

// Whether a product's first test matches the product and line asked for, looked up by its rowid
// only for the first tests that lie in the range.
class FirstTestFilter {
public:
    FirstTestFilter(Database& database, const StatisticsScope& scope)
        : condition_(scopeCondition(scope, false)), none_(condition_.values.isEmpty()) {
        if (!none_) {
            matches_.emplace(database.statement(
                QStringLiteral("SELECT 1 FROM record WHERE rowid = ? AND ") + condition_.sql,
                ErrorNumber::DatabaseQuery));
        }
    }

    bool matches(qint64 rowid) {
        if (none_) {
            return true;
        }
        matches_->reset();
        matches_->bindAll(QVariantList{rowid} + condition_.values);
        return matches_->step();
    }

private:
    Condition condition_;
    bool none_;
    std::optional<SqliteStatement> matches_;
};

// Counts the products of one identity (barcode, or product number) whose first test lies in the
// range and matches the filters. The rows come ordered by identity and then by test date and
// time, so each product's first row is its first test.
void countFirstTests(SqliteStatement& select, const StatisticsScope& scope, FirstTestFilter& filter,
                     YieldFigures& figures) {
    const QByteArray firstDate = scope.firstDate.toUtf8();
    const QByteArray lastDate = scope.lastDate.toUtf8();
    const std::string_view first(firstDate.constData(), size_t(firstDate.size()));
    const std::string_view last(lastDate.constData(), size_t(lastDate.size()));
    // Never empty once a row has come: the empty identity is not asked for.
    std::string product;
    while (select.step()) {
        const std::string_view identity = select.columnText(0);
        if (identity == product) {
            continue;
        }
        product.assign(identity);
        const std::string_view date = select.columnText(1);
        if (date >= first && date <= last && filter.matches(select.columnInt64(3))) {
            ++figures.products;
            figures.firstPassProducts += select.columnInt64(2) != 0 ? 1 : 0;
        }
    }
}

// Whether any record is told apart by its product number alone. Where a barcode is scanned on
// every product, as on most lines, the products need not be read a second time in that order.
bool anyWithoutBarcode(Database& database) {
    SqliteStatement probe =
        database.statement(QStringLiteral("SELECT EXISTS (SELECT 1 FROM record WHERE "
                                          "productbarcode = '' AND +productno > '')"),
                           ErrorNumber::DatabaseQuery);
    probe.step();
    return probe.columnInt64(0) != 0;
}

// The products told apart by barcode, then those without one told apart by product number, each
// read in the order of its covering index; the unary + keeps the barcode's own index from being
// taken for the second. A product's first test is its earliest record in the whole file, on any
// line and under any product name or type: a product first tested on another line is a retest
// where it comes next, not a new product there. A record without a test date or time has no place
// in the order and is left out, as it was never anyone's first test.
void readFirstPasses(Database& database, const StatisticsScope& scope, YieldFigures& figures) {
    const QString known = QStringLiteral("testdate IS NOT NULL AND testtime IS NOT NULL");
    QStringList orders = {
        QStringLiteral("SELECT productbarcode, testdate, allpass <> 0, rowid FROM record WHERE "
                       "productbarcode > '' AND %1 "
                       "ORDER BY productbarcode, testdate, testtime, allpass")};
    if (anyWithoutBarcode(database)) {
        orders << QStringLiteral(
            "SELECT productno, testdate, allpass <> 0, rowid FROM record WHERE "
            "productno > '' AND +productbarcode = '' AND %1 "
            "ORDER BY productno, productbarcode, testdate, testtime, allpass");
    }
    FirstTestFilter filter(database, scope);
    for (const QString& sql : orders) {
        SqliteStatement select = database.statement(sql.arg(known), ErrorNumber::DatabaseQuery);
        countFirstTests(select, scope, filter, figures);
    }
}

} // namespace

std::optional<YieldFigures> YieldCalculator::compute(Database& database,
                                                     const StatisticsScope& scope,
                                                     std::stop_token stop,
                                                     const std::function<void(int)>& stageDone) {
    using Stage = void (*)(Database&, const StatisticsScope&, YieldFigures&);
    constexpr Stage kSteps[kStages] = {readPeriods, readFailures, readFirstPasses};
    YieldFigures figures;
    const StatementInterrupt interrupt(database, stop);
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
