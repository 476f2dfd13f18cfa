// The PC's clock of date and time: it stands where the machine file sets it
// (else at the host's local time when the machine starts) and runs on with
// the modeled clock, so that a run's times are the same every time.
#pragma once
#include <cstdint>
#include <string>

#include "seam/platform.h"

namespace vv::sim {

// Seconds from 1970-01-01 00:00:00 on the calendar, no time zone: only
// differences and the calendar's date matter here.
int64_t calendar_seconds(const DateTime& t);
DateTime calendar_date(int64_t seconds);

// "2026-12-18 09:30:00" (or with a 'T' for the blank), a real date; false
// otherwise.
bool parse_date_time(const std::string& text, DateTime* t);

// The host's local time now, as calendar seconds.
int64_t host_local_seconds();

}  // namespace vv::sim
