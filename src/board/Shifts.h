#pragma once

#include "board/BoardQueries.h"

#include <QDateTime>
#include <QTime>
#include <QVector>
#include <optional>

// The shifts of a day by their start times (ascending): shift n of a date runs from its start to
// the next start, the last one to the first start of the next day (a night shift).
namespace Shifts {
// The shift that `at` falls in.
BoardQueries::Span around(const QVector<QTime>& starts, const QDateTime& at);
// Shift `index` (0-based) of `date`; nothing for an index out of range.
std::optional<BoardQueries::Span> of(const QVector<QTime>& starts, const QDate& date, int index);
// The whole day.
BoardQueries::Span day(const QDate& date);
} // namespace Shifts
