// The times of scheduled events, in the local time zone (TZ): a picked date and time as Unix
// seconds, and the next start of a repeating event.
#pragma once

#include <cstdint>

namespace scheduler {

enum RepeatType : int { kOnce = 0, kDaily = 1, kWeekly = 2, kWeekdays = 3, kWeekends = 4, kMonthly = 5 };

// A local date and time (month 1-12, seconds 0) as Unix seconds; daylight saving is decided
// by the system, and a time in the spring-forward gap moves forward by the gap (02:30 becomes
// 03:30). -1 when it cannot be converted.
std::int64_t localToUnix(int year, int month, int day, int hour, int minute);

// The start after `t` of an event repeating as `repeatType`, at the same local wall-clock
// time: Daily, Weekly, Weekdays and Weekends move by local calendar days (so a daylight-saving
// change does not shift the hour); Weekdays skips to the next Monday-to-Friday day, Weekends to
// the next Saturday or Sunday; Monthly keeps the day of the month and lets a day the next month
// lacks overflow into the one after (31 January becomes 3 March, 2 March in a leap year).
// Once, or an unknown repeat, returns `t`.
std::int64_t nextStart(std::int64_t t, int repeatType);

// The first start after `now`, going from `t` repeat by repeat, for an event that has just run
// (a program that did not run for several periods does not replay the missed ones).
std::int64_t nextStartAfter(std::int64_t t, int repeatType, std::int64_t now);

}  // namespace scheduler
