// Starts a command and watches the screen until it shows a given picture, then ends the command.
// Usage: paint_watch [-t TOLERANCE] [-a WIDTHxHEIGHT] [-T SECONDS] [-v] EXPECTED.ppm X Y -- COMMAND...
// EXPECTED.ppm (binary PPM, maxval 255) is the picture that should appear with its top-left at X,Y.
// Probes of 12 x 12 pixels, one per cell of an 8 x 5 grid over the picture, each on the smoothest
// spot of its cell, are read from the root window every 2 ms; the picture is painted when the mean
// of every probe is within TOLERANCE (default 24) per channel of the expected mean, so that two
// resamplers may differ a little. The top-left WIDTH x HEIGHT (default 400x64) is left out: a
// message may be drawn there. Prints "PAINT_MS CPU_MS PEAK_MIB ALL_PEAK_MIB": the time from just
// before the fork to the painted picture; then, after SIGTERM, from wait4 of the command and of
// every process it left (the watcher is their subreaper, see process_tree.h): the user + system
// time of them all, the peak resident memory of the command's own process, and that peak plus the
// largest peak of the other processes, an upper bound of their memory together (for a command of
// one process the two peaks are equal); -v also tells the largest deviation at the paint. Exit
// status 1 when the command ends first or the time (default 60 s) runs out, 2 on a usage or set-up
// error.
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "process_tree.h"

namespace {

constexpr int kProbe = 12;
constexpr int kColumns = 8, kRows = 5;
constexpr long kPollNs = 2'000'000;

using Rgb = std::array<double, 3>;

struct Probe {
  int x = 0, y = 0;  // in the picture
  Rgb mean{};
};

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "paint_watch: %s\n", what);
  std::exit(2);
}

// Skips blanks and comments between the fields of a PPM header.
int ppm_field(std::FILE* f) {
  int c = std::fgetc(f);
  while (c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
    if (c == '#')
      while (c != '\n' && c != EOF) c = std::fgetc(f);
    c = std::fgetc(f);
  }
  int v = 0;
  if (c < '0' || c > '9') return -1;
  for (; c >= '0' && c <= '9'; c = std::fgetc(f)) v = v * 10 + (c - '0');
  return v;  // the one blank after the field is consumed
}

Picture read_ppm(const char* path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path, "rb"), std::fclose);
  if (!f || std::fgetc(f.get()) != 'P' || std::fgetc(f.get()) != '6') die("the expected picture is no binary PPM");
  Picture p;
  p.width = ppm_field(f.get());
  p.height = ppm_field(f.get());
  if (ppm_field(f.get()) != 255 || p.width < kColumns * kProbe || p.height < kRows * kProbe)
    die("the expected picture is too small or not 8-bit");
  p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
  if (std::fread(p.rgb.data(), 1, p.rgb.size(), f.get()) != p.rgb.size()) die("the expected picture is cut short");
  return p;
}

// How far the probe at x, y is from one flat colour: the largest spread of a channel within it.
int spread(const Picture& p, int x, int y) {
  int worst = 0;
  for (int c = 0; c < 3; ++c) {
    int lo = 255, hi = 0;
    for (int j = 0; j < kProbe; ++j)
      for (int i = 0; i < kProbe; ++i) {
        const int v = p.at(x + i, y + j)[c];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    worst = std::max(worst, hi - lo);
  }
  return worst;
}

// Smooth spots, where two resamplers agree best.
std::vector<Probe> choose_probes(const Picture& p, int avoid_w, int avoid_h) {
  std::vector<Probe> probes;
  const int cell_w = p.width / kColumns, cell_h = p.height / kRows;
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kColumns; ++col) {
      int best = 1 << 30, bx = -1, by = -1;
      // The middle half of the cell: probes stay apart from each other and from the edges.
      for (int y = row * cell_h + cell_h / 4; y + kProbe <= row * cell_h + cell_h * 3 / 4; y += 4)
        for (int x = col * cell_w + cell_w / 4; x + kProbe <= col * cell_w + cell_w * 3 / 4; x += 4) {
          if (x < avoid_w && y < avoid_h) continue;
          const int s = spread(p, x, y);
          if (s < best) best = s, bx = x, by = y;
        }
      if (bx < 0) continue;
      Probe probe{bx, by, {}};
      for (int j = 0; j < kProbe; ++j)
        for (int i = 0; i < kProbe; ++i)
          for (int c = 0; c < 3; ++c) probe.mean[c] += p.at(bx + i, by + j)[c];
      for (double& m : probe.mean) m /= kProbe * kProbe;
      probes.push_back(probe);
    }
  return probes;
}

struct Screen {
  xcb_connection_t* conn = nullptr;
  xcb_window_t root = 0;
  std::array<std::uint32_t, 3> mask{};  // red, green, blue
  std::array<int, 3> shift{};
  bool swap = false;
};

Screen open_screen() {
  Screen s;
  int number = 0;
  s.conn = xcb_connect(nullptr, &number);
  if (xcb_connection_has_error(s.conn)) die("cannot connect to the X server");
  // The command must not inherit the connection.
  ::fcntl(xcb_get_file_descriptor(s.conn), F_SETFD, FD_CLOEXEC);
  const xcb_setup_t* setup = xcb_get_setup(s.conn);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  for (; number > 0 && it.rem; --number) xcb_screen_next(&it);
  const xcb_screen_t* screen = it.data;
  s.root = screen->root;
  bool ok = false;
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == screen->root_depth) ok = f.data->bits_per_pixel == 32;
  if (!ok) die("the root window does not have 32 bits per pixel");
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual) s.mask = {v.data->red_mask, v.data->green_mask, v.data->blue_mask};
  for (int c = 0; c < 3; ++c) {
    if (s.mask[c] == 0) die("the root visual has no colour masks");
    s.shift[c] = __builtin_ctz(s.mask[c]);
  }
  const std::uint32_t one = 1;
  const bool host_lsb = *reinterpret_cast<const unsigned char*>(&one) == 1;
  s.swap = host_lsb != (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST);
  return s;
}

// The probes within the tolerance and the largest deviation of a channel at any probe.
struct Match {
  int count = 0;
  double worst = 0;
};

// The requests all go out before the first reply is read.
Match matching(const Screen& s, const std::vector<Probe>& probes, int x0, int y0, double tolerance) {
  std::vector<xcb_get_image_cookie_t> cookies;
  cookies.reserve(probes.size());
  for (const Probe& p : probes)
    cookies.push_back(xcb_get_image(s.conn, XCB_IMAGE_FORMAT_Z_PIXMAP, s.root, static_cast<std::int16_t>(x0 + p.x),
                                    static_cast<std::int16_t>(y0 + p.y), kProbe, kProbe, ~0u));
  Match m;
  for (std::size_t k = 0; k < probes.size(); ++k) {
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(xcb_get_image_reply(s.conn, cookies[k], nullptr),
                                                                       std::free);
    if (!reply) die("cannot read the screen");
    if (xcb_get_image_data_length(reply.get()) < kProbe * kProbe * 4) die("a probe's pixels are cut short");
    const unsigned char* data = xcb_get_image_data(reply.get());
    Rgb sum{};
    for (int i = 0; i < kProbe * kProbe; ++i) {
      std::uint32_t v;
      std::memcpy(&v, data + i * 4, 4);
      if (s.swap) v = __builtin_bswap32(v);
      for (int c = 0; c < 3; ++c) sum[c] += (v & s.mask[c]) >> s.shift[c];
    }
    double off = 0;
    for (int c = 0; c < 3; ++c) off = std::max(off, std::abs(sum[c] / (kProbe * kProbe) - probes[k].mean[c]));
    m.count += off <= tolerance;
    m.worst = std::max(m.worst, off);
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  double tolerance = 24, limit_s = 60;
  int avoid_w = 400, avoid_h = 64;
  bool verbose = false;
  int opt;
  while ((opt = ::getopt(argc, argv, "+t:a:T:v")) != -1) {
    if (opt == 'v') {
      verbose = true;
    } else if (opt == 't') {
      tolerance = std::atof(optarg);
    } else if (opt == 'a') {
      if (std::sscanf(optarg, "%dx%d", &avoid_w, &avoid_h) != 2) die("-a takes WIDTHxHEIGHT");
    } else if (opt == 'T') {
      limit_s = std::atof(optarg);
    } else {
      return 2;
    }
  }
  if (argc - optind < 5 || std::strcmp(argv[optind + 3], "--") != 0)
    die("usage: paint_watch [-t TOLERANCE] [-a WxH] [-T SECONDS] [-v] EXPECTED.ppm X Y -- COMMAND...");
  const int x0 = std::atoi(argv[optind + 1]), y0 = std::atoi(argv[optind + 2]);
  char** command = argv + optind + 4;

  std::vector<Probe> probes;
  {
    const Picture expected = read_ppm(argv[optind]);
    probes = choose_probes(expected, avoid_w, avoid_h);
  }  // the picture is freed before the fork: the command's peak starts from a small process
  const Screen screen = open_screen();
  const int n = static_cast<int>(probes.size());
  if (n == 0) die("the left-out area covers every probe");
  // What shows before the start (the bare root, or a window left over) must not pass for the
  // picture: most probes must fail on it.
  if (const int already = matching(screen, probes, x0, y0, tolerance).count; already > n / 4) {
    std::fprintf(stderr, "paint_watch: %d of %d probes match before the start\n", already, n);
    return 2;
  }
  // A diagonal of probes from top to bottom is read first, the whole set only once it matches:
  // the watching stays light on the X server and on the machine that it shares with the command.
  std::vector<Probe> first;
  for (int i = 0; i < n; i += kColumns + 1) first.push_back(probes[static_cast<std::size_t>(i)]);
  first.push_back(probes.back());
  const int n_first = static_cast<int>(first.size());

  timespec t0;
  ::clock_gettime(CLOCK_MONOTONIC, &t0);
  const pid_t pid = tree::start_command(command);
  if (pid < 0) die("cannot start the command as the subreaper of its processes");
  timespec tick = t0;
  double painted = -1;
  Match at_paint;
  for (;;) {
    if (matching(screen, first, x0, y0, tolerance).count == n_first) {
      at_paint = matching(screen, probes, x0, y0, tolerance);
      if (at_paint.count == n) {
        painted = tree::since(t0);
        break;
      }
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "paint_watch: the command ended (status %d) before the picture showed\n", status);
      return 1;
    }
    if (tree::since(t0) > limit_s * 1e3) {
      std::fprintf(stderr, "paint_watch: no picture after %.0f s (%d of %d probes match)\n", limit_s,
                   matching(screen, probes, x0, y0, tolerance).count, n);
      tree::end_tree(pid);
      return 1;
    }
    tick.tv_nsec += kPollNs;
    if (tick.tv_nsec >= 1'000'000'000) tick.tv_nsec -= 1'000'000'000, ++tick.tv_sec;
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, nullptr);
  }
  if (verbose) std::fprintf(stderr, "paint_watch: %d probes, largest deviation %.1f at the paint\n", n, at_paint.worst);
  const tree::Usage usage = tree::end_tree(pid);
  xcb_disconnect(screen.conn);
  std::printf("%.1f %.1f %.1f %.1f\n", painted, usage.cpu_ms, usage.peak_mib, usage.all_peak_mib());
  return 0;
}
