// The computer's calendar clock as the decoder reads it: local time for the ACARS time stamp,
// UTC for the names of the log files. One object answers both, so a test (or a reproducible
// transcript) pins both by handing in a FixedWallClock.
//
// Threads: Local and Utc may be called from any thread; implementations hold no mutable state.
#pragma once

namespace kavrik::protocol {

// A broken-down time: month 1..12, day 1..31, hours 0..23.
struct CalendarTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual CalendarTime Local() const = 0;
    virtual CalendarTime Utc() const = 0;
};

// The system clock, in the process's time zone for Local.
class SystemWallClock final : public WallClock {
public:
    CalendarTime Local() const override;
    CalendarTime Utc() const override;
};

// Always the same two readings.
class FixedWallClock final : public WallClock {
public:
    FixedWallClock(CalendarTime local, CalendarTime utc) : local_(local), utc_(utc) {}
    CalendarTime Local() const override { return local_; }
    CalendarTime Utc() const override { return utc_; }

private:
    CalendarTime local_;
    CalendarTime utc_;
};

}  // namespace kavrik::protocol
