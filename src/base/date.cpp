/*
 * Turns a calendar date and a clock time into one double, whole days plus a fraction; no field is
 * range-checked.
 */
#include "base/date.h"

namespace base {

std::int32_t encode_date(int year, int month, int day) {
  // Days from civil, shifted so that 1899-12-30 is day 0.
  const int y = year - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted first: -1 gives era -1, not 0.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // March is month 0, which puts the leap day last in the counted year.
  const int mp = (month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t unix_days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
  return static_cast<std::int32_t>(unix_days + 25569);
}

double encode_time(int hour, int minute, int second, int millisecond) {
  const double ms = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond;
  return ms / 86400000.0;
}

TDateTime to_date_value(const LocalTime& t) {
  return encode_date(t.year, t.month, t.day) + encode_time(t.hour, t.minute, t.second, t.millisecond);
}

}  // namespace base
