#include "host/local_time.h"

#include <ctime>

namespace vv::host {

bool host_local_time(DateTime* now) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    if (t == static_cast<std::time_t>(-1) || ::localtime_r(&t, &tm) == nullptr) return false;
    *now = DateTime{.year = static_cast<uint16_t>(tm.tm_year + 1900), .month = static_cast<uint8_t>(tm.tm_mon + 1),
                    .day = static_cast<uint8_t>(tm.tm_mday), .hour = static_cast<uint8_t>(tm.tm_hour),
                    .minute = static_cast<uint8_t>(tm.tm_min), .second = static_cast<uint8_t>(tm.tm_sec)};
    return true;
}

}  // namespace vv::host
