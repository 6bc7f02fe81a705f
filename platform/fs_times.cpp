// Host times as DOS dates and times: PlatPackTime through the C library's local time, and the
// directory searches' packer by the hour's offset.
#include "platform/fs_times.h"

#include <ctime>

#include "platform/files.h"

namespace zk::fs {

namespace {

constexpr long long kHour = 3600;
constexpr long long kDay = 86400;

long long FloorDivide(long long value, long long divisor) {
    long long quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// The civil date of a day counted from 1970-01-01 (the proleptic Gregorian calendar).
void CivilFromDays(long long days, long long& year, int& month, int& day) {
    days += 719468;
    long long era = FloorDivide(days, 146097);
    long long dayOfEra = days - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

struct LocalParts {
    long long year;
    int month, day, hour, minute, second;
};

LocalParts ByOffset(long long seconds, long offset) {
    long long local = seconds + offset;
    long long days = FloorDivide(local, kDay);
    long long ofDay = local - days * kDay;
    LocalParts parts{};
    CivilFromDays(days, parts.year, parts.month, parts.day);
    parts.hour = static_cast<int>(ofDay / kHour);
    parts.minute = static_cast<int>(ofDay % kHour / 60);
    parts.second = static_cast<int>(ofDay % 60);
    return parts;
}

// The local time of seconds as the C library gives it; false when it gives none.
bool ByLibrary(long long seconds, std::tm& parts) {
    auto when = static_cast<std::time_t>(seconds);
    if (static_cast<long long>(when) != seconds) return false;
    return localtime_r(&when, &parts) != nullptr;
}

bool Same(const LocalParts& ours, const std::tm& library) {
    return ours.year == library.tm_year + 1900LL && ours.month == library.tm_mon + 1 &&
           ours.day == library.tm_mday && ours.hour == library.tm_hour &&
           ours.minute == library.tm_min && ours.second == library.tm_sec;
}

// The DOS date and time of a local time: before 1980 the first date, after 2107 the last date
// and time; a leap second counts as the minute's last.
void PackLocal(long long year, int month, int day, int hour, int minute, int second,
               std::uint16_t* date, std::uint16_t* time) {
    constexpr std::uint16_t kFirstDate = (1 << 5) | 1;                // 1980-01-01
    constexpr std::uint16_t kLastDate = (127 << 9) | (12 << 5) | 31;  // 2107-12-31
    constexpr std::uint16_t kLastTime = (23 << 11) | (59 << 5) | 29;  // 23:59:58
    std::uint16_t packedDate = kFirstDate;
    std::uint16_t packedTime = 0;
    if (year > 2107) {
        packedDate = kLastDate;
        packedTime = kLastTime;
    } else if (year >= 1980) {
        packedDate = static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
        int seconds = second > 59 ? 59 : second;
        packedTime = static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (seconds / 2));
    }
    if (date != nullptr) *date = packedDate;
    if (time != nullptr) *time = packedTime;
}

}  // namespace

TimePacker::Hour& TimePacker::Learn(long long hour) {
    Hour& slot = hours_[static_cast<std::size_t>(hour) & (hours_.size() - 1)];
    if (slot.known && slot.hour == hour) return slot;
    slot = Hour{};
    slot.hour = hour;
    slot.known = true;
    long long first = hour * kHour;
    long long last = first + kHour - 1;
    std::tm atFirst{};
    std::tm atLast{};
    if (ByLibrary(first, atFirst) && ByLibrary(last, atLast) &&
        atFirst.tm_gmtoff == atLast.tm_gmtoff) {
        long offset = atFirst.tm_gmtoff;
        // A zone that counts leap seconds is off by them here, and is left to the library.
        slot.arithmetic = Same(ByOffset(first, offset), atFirst) && Same(ByOffset(last, offset), atLast);
        slot.offset = offset;
    }
    return slot;
}

void TimePacker::Pack(long long seconds, std::uint16_t* date, std::uint16_t* time) {
    // Times so far out that an hour's bounds overflow are the library's alone.
    constexpr long long kFar = 1LL << 56;
    if (seconds <= -kFar || seconds >= kFar) {
        PlatPackTime(seconds, date, time);
        return;
    }
    const Hour& slot = Learn(FloorDivide(seconds, kHour));
    if (!slot.arithmetic) {
        PlatPackTime(seconds, date, time);
        return;
    }
    LocalParts parts = ByOffset(seconds, slot.offset);
    PackLocal(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second, date, time);
}

}  // namespace zk::fs

namespace zk {

void PlatPackTime(long long seconds, std::uint16_t* date, std::uint16_t* time) {
    std::tm parts{};
    auto when = static_cast<std::time_t>(seconds);
    if (localtime_r(&when, &parts) == nullptr) {
        // Beyond what the library converts: the last date and time ahead, the first behind.
        fs::PackLocal(seconds > 0 ? 2108 : 1979, 1, 1, 0, 0, 0, date, time);
        return;
    }
    fs::PackLocal(parts.tm_year + 1900LL, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, parts.tm_sec, date, time);
}

}  // namespace zk
