/*
 * Checks that dayNumber and dateOfDayNumber undo each other, first on fixed dates with known day
 * counts, then on every one of 366,000 consecutive days, each checked against the C library's
 * calendar through timegm.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <tuple>

namespace wf {
namespace {

TEST(Clock, DayNumbersFollowTheCalendar) {
    // Day 0 is 1970-01-01 and the day before it is -1; the cases include a leap day, the year
    // 2100, which has no 29 February, and years far from 1970.
    struct Case {
        LocalTime date;
        std::int64_t day;
    } cases[] = {{{1970, 1, 1}, 0},       {{1969, 12, 31}, -1},     {{2000, 2, 29}, 11016},
                 {{2000, 3, 1}, 11017},   {{2026, 1, 5}, 20458},    {{2100, 3, 1}, 47541},
                 {{1600, 1, 1}, -135140}, {{9999, 12, 31}, 2932896}};
    for (const Case& c : cases) {
        EXPECT_EQ(dayNumber(c.date), c.day) << c.date.year << "-" << c.date.month;
        const LocalTime back = dateOfDayNumber(c.day);
        // std::tie compares only year, month and day of the round trip.
        EXPECT_EQ(std::tie(back.year, back.month, back.day),
                  std::tie(c.date.year, c.date.month, c.date.day));
    }
    // Every day of a thousand years maps back to itself, one day after the one before.
    LocalTime previous = dateOfDayNumber(-1);
    for (std::int64_t day = 0; day < 366 * 1000; ++day) {
        const LocalTime date = dateOfDayNumber(day);
        ASSERT_EQ(dayNumber(date), day);
        std::tm tm{};
        tm.tm_year = previous.year - 1900;
        tm.tm_mon = previous.month - 1;
        // timegm normalises an out-of-range day: after 2000-02-29, tm_mday 30 in February becomes
        // 1 March, the date the next day number must give.
        tm.tm_mday = previous.day + 1;
        tm.tm_hour = 12;
        ::timegm(&tm);
        ASSERT_EQ(std::tie(tm.tm_year, tm.tm_mon, tm.tm_mday),
                  std::make_tuple(date.year - 1900, date.month - 1, date.day));
        previous = date;
    }
}

}  // namespace
}  // namespace wf
