// Date values: days since 30 December 1899, the time of day as the fraction.
#pragma once

#include <cstdint>

namespace base {

using TDateTime = double;

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

// Day count of a calendar date (proleptic Gregorian); 1899-12-30 is 0.
std::int32_t encode_date(int year, int month, int day);

// The time of day as a fraction of a day.
double encode_time(int hour, int minute, int second, int millisecond);

// A local date and time as a date value.
TDateTime to_date_value(const LocalTime& t);

}  // namespace base
