#pragma once

#include "statistics/YieldFigures.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QIODevice;

// The yield figures as the rows of one table, the same in the window and in the CSV file: the
// totals, then the tests per day (or hour), then the failures by item kind, with a blank row
// between the parts.
class FiguresTable {
public:
    static QList<QStringList> rows(const YieldFigures& figures);
    // The totals, a blank row and the periods; and the failures, which the window shows apart.
    static QList<QStringList> summaryRows(const YieldFigures& figures);
    static QList<QStringList> failureRows(const YieldFigures& figures);
    // The rows as a CSV file; gives how many were written. Raises AppError when the device
    // refuses the writing.
    static qsizetype writeCsv(const YieldFigures& figures, QIODevice& out);

    // "60.0%"; "—" where nothing was counted.
    static QString percent(std::optional<double> share);
    // "2024-03-01" for a day, "09时" for an hour.
    static QString periodLabel(const YieldFigures& figures, const YieldFigures::Period& period);

private:
    static void addTotals(const YieldFigures& figures, QList<QStringList>& rows);
    static void addPeriods(const YieldFigures& figures, QList<QStringList>& rows);
    static void addFailures(const YieldFigures& figures, QList<QStringList>& rows);
};
