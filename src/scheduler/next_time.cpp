#include "scheduler/next_time.h"

#include <ctime>

namespace scheduler {
namespace {

bool toLocal(std::int64_t t, std::tm& out) {
    const std::time_t when = static_cast<std::time_t>(t);
    return localtime_r(&when, &out) != nullptr;
}

// mktime on a local calendar time whose fields may be out of range; the system decides
// daylight saving for the result.
std::int64_t fromLocal(std::tm local) {
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    return t == static_cast<std::time_t>(-1) ? -1 : static_cast<std::int64_t>(t);
}

std::int64_t addDays(const std::tm& local, int days) {
    std::tm next = local;
    next.tm_mday += days;
    return fromLocal(next);
}

bool isWeekend(std::int64_t t) {
    std::tm local {};
    return toLocal(t, local) && (local.tm_wday == 0 || local.tm_wday == 6);
}

}  // namespace

std::int64_t localToUnix(int year, int month, int day, int hour, int minute) {
    std::tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = 0;
    // In a spring-forward gap mktime reads the time with the offset before the change, which
    // lands the gap's length later: 02:30 becomes 03:30.
    return fromLocal(local);
}

std::int64_t nextStart(std::int64_t t, int repeatType) {
    std::tm local {};
    if (!toLocal(t, local)) return t;
    switch (repeatType) {
        case kDaily: return addDays(local, 1);
        case kWeekly: return addDays(local, 7);
        case kWeekdays:
        case kWeekends: {
            for (int days = 1; days <= 7; ++days) {
                const std::int64_t next = addDays(local, days);
                if (next < 0 || isWeekend(next) == (repeatType == kWeekends)) return next;
            }
            return t;
        }
        case kMonthly: {
            std::tm next = local;
            next.tm_mon += 1;  // December rolls over into January
            return fromLocal(next);
        }
        default: return t;
    }
}

std::int64_t nextStartAfter(std::int64_t t, int repeatType, std::int64_t now) {
    std::int64_t next = nextStart(t, repeatType);
    while (next > t && next <= now) {
        t = next;
        next = nextStart(t, repeatType);
    }
    return next;
}

}  // namespace scheduler
