/*
 * Lays the yield figures out as rows of strings. summaryRows gives the totals, a blank row, and
 * then a header followed by one row per period. failureRows gives a header followed by one row per
 * failing kind. rows() joins the two with one more blank row, and writeCsv streams exactly those
 * rows through a CsvWriter.
 */
#include "statistics/FiguresTable.h"

#include "query/CsvWriter.h"
#include "records/TestRecord.h"

QList<QStringList> FiguresTable::rows(const YieldFigures& figures) {
    return summaryRows(figures) + QList<QStringList>{QStringList()} + failureRows(figures);
}

QList<QStringList> FiguresTable::summaryRows(const YieldFigures& figures) {
    QList<QStringList> rows;
    addTotals(figures, rows);
    rows.append(QStringList());
    addPeriods(figures, rows);
    return rows;
}

QList<QStringList> FiguresTable::failureRows(const YieldFigures& figures) {
    QList<QStringList> rows;
    addFailures(figures, rows);
    return rows;
}

QString FiguresTable::percent(std::optional<double> share) {
    if (!share) {
        return QStringLiteral("—");
    }
    // A share of 0.6 becomes "60.0%", always with one decimal.
    return QString::number(*share * 100.0, 'f', 1) + QLatin1Char('%');
}

QString FiguresTable::periodLabel(const YieldFigures& figures, const YieldFigures::Period& period) {
    // An hour label is the two-digit hour with "时" appended. A day label goes through
    // TestRecord::shownDate.
    if (figures.perHour) {
        return period.label + QStringLiteral("时");
    }
    return TestRecord::shownDate(period.label);
}

void FiguresTable::addTotals(const YieldFigures& figures, QList<QStringList>& rows) {
    rows.append({QStringLiteral("测试数"), QString::number(figures.tests)});
    rows.append({QStringLiteral("合格数"), QString::number(figures.passed)});
    rows.append({QStringLiteral("不合格数"), QString::number(figures.failed())});
    rows.append({QStringLiteral("合格率"), percent(figures.passRate())});
    rows.append({QStringLiteral("产品数"), QString::number(figures.products)});
    rows.append({QStringLiteral("一次合格产品数"), QString::number(figures.firstPassProducts)});
    rows.append({QStringLiteral("一次合格率"), percent(figures.firstPassYield())});
}

void FiguresTable::addPeriods(const YieldFigures& figures, QList<QStringList>& rows) {
    rows.append({figures.perHour ? QStringLiteral("小时") : QStringLiteral("日期"),
                 QStringLiteral("测试数"), QStringLiteral("合格数"), QStringLiteral("合格率")});
    for (const YieldFigures::Period& period : figures.periods) {
        rows.append({periodLabel(figures, period), QString::number(period.tests),
                     QString::number(period.passed), percent(period.passRate())});
    }
}

void FiguresTable::addFailures(const YieldFigures& figures, QList<QStringList>& rows) {
    rows.append({QStringLiteral("不合格项目"), QStringLiteral("不合格数"),
                 QStringLiteral("占不合格项"), QStringLiteral("其中未测"),
                 QStringLiteral("可比较数"), QStringLiteral("测量值/限值 平均"),
                 QStringLiteral("最低"), QStringLiteral("最高")});
    // The share of each kind is taken against the sum of all kinds' failed items, not against the
    // count of failed tests, since one failed test can fail several items.
    qint64 allFailed = 0;
    for (const YieldFigures::KindFailures& kind : figures.failures) {
        allFailed += kind.failed;
    }
    for (const YieldFigures::KindFailures& kind : figures.failures) {
        rows.append({itemKindName(kind.kind), QString::number(kind.failed),
                     percent(YieldFigures::rate(kind.failed, allFailed)),
                     QString::number(kind.untested), QString::number(kind.compared),
                     percent(kind.meanRatio), percent(kind.lowestRatio),
                     percent(kind.highestRatio)});
    }
}

qsizetype FiguresTable::writeCsv(const YieldFigures& figures, QIODevice& out) {
    CsvWriter csv(out);
    // The rows are built once, so the returned count, blank rows included, is the number of rows
    // written.
    const QList<QStringList> written = rows(figures);
    for (const QStringList& row : written) {
        for (const QString& field : row) {
            csv.field(field);
        }
        csv.endRow();
    }
    csv.finish();
    return written.size();
}
