// The services of the operating system that tests replace: the executable's path,
// the clocks and the user's decimal separator.
#pragma once

#include <cstdint>
#include <string>

#include "base/date.h"

namespace platform {

class System {
 public:
  virtual ~System() = default;
  // Full path of the running executable, CP932.
  virtual std::string executable_path() = 0;
  // Milliseconds of a monotonic clock, wrapping at 32 bits.
  virtual std::uint32_t tick_count() = 0;
  // The local date and time to the millisecond.
  virtual base::LocalTime local_time() = 0;
  // The decimal separator of the user's locale, read once.
  virtual char decimal_separator() = 0;
};

// The executable a /proc/<pid>/exe link leads to, as the system names it, under its
// original name even when the file was removed or replaced since it was started.
std::string executable_path_from(const char* link);

// The real services, unless a test has installed its own.
System& system();

// Installs a replacement (nullptr restores the real one); returns the previous one.
System* set_system(System* replacement);

// The current moment as a date value.
base::TDateTime now();

}  // namespace platform
