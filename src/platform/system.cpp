#include "platform/system.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "base/cp932.h"

namespace platform {

namespace {

class RealSystem final : public System {
 public:
  std::string executable_path() override {
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return {};
    // A name outside CP932 cannot be named by the system; show what can be shown.
    std::string utf8(buf, static_cast<std::size_t>(n));
    if (auto s = base::try_utf8_to_cp932(utf8)) return *s;
    return utf8;
  }

  std::uint32_t tick_count() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
  }

  base::LocalTime local_time() override {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm t{};
    localtime_r(&tv.tv_sec, &t);
    return {
        t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(tv.tv_usec / 1000)};
  }

  char decimal_separator() override {
    static const char sep = [] {
      locale_t loc = newlocale(LC_NUMERIC_MASK, "", nullptr);
      if (loc == nullptr) return '.';
      const char* s = nl_langinfo_l(RADIXCHAR, loc);
      char c = (s && std::strlen(s) == 1) ? s[0] : '.';
      freelocale(loc);
      return c;
    }();
    return sep;
  }
};

RealSystem real_system;
System* current = &real_system;

}  // namespace

System& system() { return *current; }

System* set_system(System* replacement) {
  System* previous = current;
  current = replacement ? replacement : &real_system;
  return previous;
}

base::TDateTime now() { return base::to_date_value(system().local_time()); }

}  // namespace platform
