/*
 * Turns a day's ascending shift starts into spans: one shift of a date by index, the shift a
 * moment falls in, or the whole day.
 */
#include "board/Shifts.h"

namespace Shifts {

std::optional<BoardQueries::Span> of(const QVector<QTime>& starts, const QDate& date, int index) {
    if (index < 0 || index >= starts.size()) {
        return std::nullopt;
    }
    const QDateTime from(date, starts[index]);
    // The last shift ends at the next day's first start: with starts 08:00 and 20:00, shift 1 of a
    // date runs from 20:00 to 08:00 the next day.
    const QDateTime to = index + 1 < starts.size() ? QDateTime(date, starts[index + 1])
                                                   : QDateTime(date.addDays(1), starts[0]);
    return BoardQueries::Span{from, to};
}

BoardQueries::Span around(const QVector<QTime>& starts, const QDateTime& at) {
    if (starts.isEmpty()) {
        return day(at.date());
    }
    // Scanning from the latest start picks the last start not after the time of `at`.
    for (int index = static_cast<int>(starts.size()) - 1; index >= 0; --index) {
        if (at.time() >= starts[index]) {
            return *of(starts, at.date(), index);
        }
    }
    // Before the day's first start: the previous day's last shift.
    return *of(starts, at.date().addDays(-1), static_cast<int>(starts.size()) - 1);
}

BoardQueries::Span day(const QDate& date) {
    return {QDateTime(date, QTime(0, 0)), QDateTime(date.addDays(1), QTime(0, 0))};
}

} // namespace Shifts
