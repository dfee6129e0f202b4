// Time as the core sees it; tests give it a fixed clock.
#pragma once

#include <cstdint>
#include <string>

namespace wf {

struct LocalTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() const = 0;
    // Milliseconds since an arbitrary start, for measuring intervals.
    virtual std::uint64_t tickCount() const = 0;
};

class SystemClock : public Clock {
public:
    LocalTime now() const override;
    std::uint64_t tickCount() const override;
};

// A clock that stands still until told otherwise.
class ManualClock : public Clock {
public:
    explicit ManualClock(LocalTime time = {}) : m_time(time) {}
    LocalTime now() const override { return m_time; }
    std::uint64_t tickCount() const override { return m_ticks; }
    void set(LocalTime time) { m_time = time; }
    void advanceTicks(std::uint64_t ms) { m_ticks += ms; }

private:
    LocalTime m_time;
    std::uint64_t m_ticks = 0;
};

// "20190305-140233": a compact stamp for file names.
std::string fileStamp(const LocalTime& time);

// Seconds since 1970-01-01 00:00 UTC of a local time in the system's time zone (fields out of
// range carry over, so day 32 is the next month's first). A time that a daylight-saving change
// skips or repeats is read as the C library reads it.
std::int64_t utcSecondsOf(const LocalTime& time);
// The local time of seconds since 1970-01-01 00:00 UTC.
LocalTime localTimeAt(std::int64_t utcSeconds);

// Days from 1970-01-01 to the date of time (the time of day is not looked at), and back to a
// date at 00:00; the Gregorian calendar in both directions.
std::int64_t dayNumber(const LocalTime& time);
LocalTime dateOfDayNumber(std::int64_t day);

}  // namespace wf
