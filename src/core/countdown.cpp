/*
 * Picks one of three texts by the signed day difference; CurrentMessage feeds it the settings and
 * the clock, so MainForm must be set first.
 */
#include "core/countdown.h"

#include <cmath>
#include <cstdint>

#include "settings/formMain.h"
#include "base/format.h"
#include "platform/system.h"

std::string CountdownMessage(double memorial, double now, const std::string& before, const std::string& on,
                             const std::string& after) {
  const double d = memorial - now;
  if (d < -1) return base::format_count(after, static_cast<std::int32_t>(std::trunc(std::fabs(d))));
  if (d > 0) {
    const double whole = std::trunc(d);
    // A started day counts whole: 2.25 days left show as 3.
    return base::format_count(before, static_cast<std::int32_t>(whole) + (d - whole > 0 ? 1 : 0));
  }
  // Reached for -1 to 0 inclusive, the 24 hours from the memorial moment.
  return on;
}

std::string CurrentMessage() {
  const double memorial = MainForm->MemorialDate.Date();
  const double now = platform::now();
  return CountdownMessage(memorial, now, MainForm->LabelText, MainForm->MessageText, MainForm->PastMessageText);
}
