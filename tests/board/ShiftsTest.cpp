/*
 * Checks how a shift's span is derived from a day's list of start times. With starts at 08:00 and
 * 20:00, the day shift runs 08:00 to 20:00, and the night shift runs from 20:00 to 08:00 the next
 * morning, whether asked at 21:00 or at 03:00 after midnight. It also checks a shift picked by its
 * index and the whole calendar day.
 */
#include "board/Shifts.h"

#include <gtest/gtest.h>

namespace {
const QVector<QTime> kTwoShifts{QTime(8, 0), QTime(20, 0)};
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}
} // namespace

TEST(ShiftsTest, TheDayShiftRunsFromItsStartToTheNext) {
    const BoardQueries::Span span = Shifts::around(kTwoShifts, at("2026-12-14 10:30"));
    EXPECT_EQ(span.from, at("2026-12-14 08:00"));
    EXPECT_EQ(span.to, at("2026-12-14 20:00"));
}

// Before the day's first start, the night shift that began the evening before is still on.
TEST(ShiftsTest, TheNightShiftRunsOverMidnight) {
    for (const char* time : {"2026-12-14 21:00", "2026-12-15 03:00"}) {
        const BoardQueries::Span span = Shifts::around(kTwoShifts, at(time));
        EXPECT_EQ(span.from, at("2026-12-14 20:00")) << time;
        EXPECT_EQ(span.to, at("2026-12-15 08:00")) << time;
    }
}

TEST(ShiftsTest, AShiftByNumberAndTheWholeDay) {
    EXPECT_EQ(Shifts::of(kTwoShifts, QDate(2026, 12, 14), 1)->to, at("2026-12-15 08:00"));
    // Index 2 is past the two starts, so no shift comes back.
    EXPECT_FALSE(Shifts::of(kTwoShifts, QDate(2026, 12, 14), 2));
    // The whole day ends at the next midnight.
    EXPECT_EQ(Shifts::day(QDate(2026, 12, 14)).to, at("2026-12-15 00:00"));
}
