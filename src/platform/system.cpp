#include "platform/system.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/paths.h"

namespace platform {

namespace {

class RealSystem final : public System {
 public:
  std::string executable_path() override { return executable_path_from("/proc/self/exe"); }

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

std::string executable_path_from(const char* link) {
  char buf[PATH_MAX + 1];
  const ssize_t n = readlink(link, buf, PATH_MAX);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  // Once the file was removed or replaced (a rebuild or an upgrade while the program
  // runs), the kernel adds this to its name. A file really so named is the very file the
  // link leads to; a removed one is not, and a replacement is another file.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) {
    struct stat running {
    }, named{};
    const bool same = stat(link, &running) == 0 && stat(path.c_str(), &named) == 0 && running.st_dev == named.st_dev &&
                      running.st_ino == named.st_ino;
    if (!same) path.resize(path.size() - kDeleted.size());
  }
  return system_name(path);
}

System& system() { return *current; }

System* set_system(System* replacement) {
  System* previous = current;
  current = replacement ? replacement : &real_system;
  return previous;
}

base::TDateTime now() { return base::to_date_value(system().local_time()); }

}  // namespace platform
