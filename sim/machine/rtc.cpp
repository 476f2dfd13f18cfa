#include "sim/machine/rtc.h"

#include <cstdio>

#include "host/local_time.h"

namespace vv::sim {
namespace {

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar
// (H. Hinnant's days_from_civil).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

unsigned days_in_month(unsigned year, unsigned month) {
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

int64_t calendar_seconds(const DateTime& t) {
    return days_from_civil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

DateTime calendar_date(int64_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // civil_from_days, the inverse of the above.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    return DateTime{.year = static_cast<uint16_t>(y), .month = static_cast<uint8_t>(m),
                    .day = static_cast<uint8_t>(d), .hour = static_cast<uint8_t>(rest / 3600),
                    .minute = static_cast<uint8_t>(rest / 60 % 60), .second = static_cast<uint8_t>(rest % 60)};
}

bool parse_date_time(const std::string& text, DateTime* t) {
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep = 0;
    int used = 0;
    if (text.size() != 19 ||
        std::sscanf(text.c_str(), "%4u-%2u-%2u%c%2u:%2u:%2u%n", &y, &mo, &d, &sep, &h, &mi, &s, &used) != 7 ||
        used != 19 || (sep != ' ' && sep != 'T'))
        return false;
    // DOS keeps years 1980 to 2099.
    if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo) || h > 23 || mi > 59 ||
        s > 59)
        return false;
    *t = DateTime{.year = static_cast<uint16_t>(y), .month = static_cast<uint8_t>(mo), .day = static_cast<uint8_t>(d),
                  .hour = static_cast<uint8_t>(h), .minute = static_cast<uint8_t>(mi), .second = static_cast<uint8_t>(s)};
    return true;
}

int64_t host_local_seconds() {
    DateTime now{.year = 1980, .month = 1, .day = 1, .hour = 0, .minute = 0, .second = 0};
    host::host_local_time(&now);
    return calendar_seconds(now);
}

}  // namespace vv::sim
