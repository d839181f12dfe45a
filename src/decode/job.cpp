/*
 * Runs one decoding from the window's side as a small state machine. The constructor has the
 * launcher start a process and keeps its channel and pidfd; read then drains the waiting packets,
 * checks each against what came before (Started, then Header, then Progress or Done) and turns
 * them into events. The header's size is kept, because the pixels are later measured against it.
 * Whatever breaks the order or the bounds goes through failed, which kills the process and closes
 * the job to further reading.
 */
#include "decode/job.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/cp932.h"
#include "base/error.h"
#include "decode/confine.h"
#include "decode/launcher.h"
#include "picture/limits.h"

namespace decode {

SharedPixels::~SharedPixels() {
  if (data_) ::munmap(data_, bytes_);
}

// The source's pointer becomes null, so only one of the two unmaps the pixels.
SharedPixels::SharedPixels(SharedPixels&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      bytes_(other.bytes_),
      width_(other.width_),
      height_(other.height_) {}

SharedPixels& SharedPixels::operator=(SharedPixels&& other) noexcept {
  if (this != &other) {
    if (data_) ::munmap(data_, bytes_);
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = other.bytes_;
    width_ = other.width_;
    height_ = other.height_;
  }
  return *this;
}

SharedPixels SharedPixels::map(int fd, int width, int height) {
  SharedPixels px;
  constexpr int kSealed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
  struct stat st;
  // Widened before multiplying: 40000 × 30000 × 4 is 4,800,000,000, more than 32 bits hold. The
  // product of a negative size is never used, as the test below refuses it.
  const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
  // Unsealed, the decoder could shrink the file under the mapping (a fault at the next paint)
  // or change the pixels after they were checked.
  if (width <= 0 || height <= 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) != bytes || (::fcntl(fd, F_GET_SEALS) & kSealed) != kSealed)
    return px;
  // The mapping outlives the descriptor, which read closes once this returns.
  void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return px;
  px.data_ = map;
  px.bytes_ = bytes;
  px.width_ = width;
  px.height_ = height;
  return px;
}

Job::Job(const picture::PictureFile& file, const picture::FormatEntry& format, std::uint64_t max_pixels,
         picture::Fit fit)
    : format_name_(format.name), max_pixels_(max_pixels) {
  LaunchRequest request;
  // The index comes from the distance between addresses, so format must be an element of formats()
  // itself, not a copy.
  request.format = static_cast<std::uint32_t>(&format - picture::formats().data());
  request.max_pixels = max_pixels;
  request.fit_width = fit.width;
  request.fit_height = fit.height;
  // The wall time follows from the CPU time alone: the decoder reads the available memory itself.
  wall_ms_ = budget_for(file.size(), 0).wall_ms;
  // When this throws, the destructor does not run, but the job holds no descriptor yet.
  const Launched launched = Launcher::launch(file.fd(), request);
  channel_ = launched.channel;
  pidfd_ = launched.pidfd;
}

Job::Job(int channel, const picture::FormatEntry& format, std::uint64_t max_pixels)
    : channel_(channel), format_name_(format.name), max_pixels_(max_pixels) {}

Job::~Job() {
  if (pidfd_ >= 0) {
    ::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
    ::close(pidfd_);
  }
  if (channel_ >= 0) ::close(channel_);
}

// The pidfd stays open until the destructor, so the signal cannot reach another process that was
// given the same number.
Job::Event Job::failed(std::string text) {
  over_ = true;
  if (pidfd_ >= 0) ::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
  Event e;
  e.kind = Kind::Failed;
  // A decoder that gives no reason of its own (it was ended, or it lied) could not read the picture.
  e.failure = text.empty() ? std::string(format_name_) + base::sj(" ｴﾗｰ: 画像を読み込めませんでした") : std::move(text);
  return e;
}

Job::Event Job::give_up() { return failed(); }

namespace {

// A report's text is shown as it is: only CP932 without control characters, a double-byte
// character taken whole.
bool plain_text(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (base::is_lead_byte(b)) {
      // The trail byte is consumed here because it may look like ASCII: 0x83 0x5C is one
      // character, not a lead byte and a backslash. A lead byte at the very end is refused.
      if (++i >= s.size()) return false;
      if (!base::is_trail_byte_value(static_cast<unsigned char>(s[i]))) return false;
    } else if (b < 0x20 || b == 0x7F || b == 0x80 || b == 0xA0 || b >= 0xFD) {
      return false;
    }
  }
  return true;
}

// A header's day taken: a real date, or all 0 for none. False for anything else.
bool day_taken(const Report& r, std::optional<picture::DateTaken>& taken) {
  if (r.year == 0 && r.month == 0 && r.day == 0) return true;
  // Bounded before the casts, since 4294967295 would turn into -1 as an int.
  if (r.year > 9999 || r.month > 12 || r.day > 31) return false;
  const picture::DateTaken date{static_cast<int>(r.year), static_cast<int>(r.month), static_cast<int>(r.day)};
  if (!picture::is_real_date(date.year, date.month, date.day)) return false;
  taken = date;
  return true;
}

}  // namespace

std::vector<Job::Event> Job::read() {
  std::vector<Event> events;
  while (!over_) {
    // Room for the largest report: a longer text makes receive_packet fail with EMSGSIZE, which
    // ends the job.
    std::array<char, sizeof(Report) + kMaxReportText> packet{};
    std::array<int, 1> fd{-1};
    std::size_t fds = 0;
    const ssize_t got = receive_packet(channel_, packet.data(), packet.size(), fd, fds, false);
    if (got < 0 && errno == EAGAIN) break;
    struct Closer {
      int fd;
      ~Closer() {
        if (fd >= 0) ::close(fd);
      }
    } const closer{fds ? fd[0] : -1};
    // The size is cast to signed so that -1 counts as too short; compared as unsigned it would
    // pass as a huge packet.
    if (got < static_cast<ssize_t>(sizeof(Report))) {  // the end, an error, or a runt
      events.push_back(failed());
      break;
    }
    Report r;
    std::memcpy(&r, packet.data(), sizeof r);
    const std::size_t text = static_cast<std::size_t>(got) - sizeof r;
    const bool want_fd = r.kind == Kind::Done;
    // Done alone carries a descriptor and Failed alone a text, whose stated length must match the
    // bytes received: with a 32-byte Report, a text_size of 12 needs a packet of 44.
    bool ok = (fds == 1) == want_fd && (r.kind == Kind::Failed ? r.text_size == text : text == 0);
    Event e;
    e.kind = r.kind;
    if (ok) {
      switch (r.kind) {
        case Kind::Started:
          ok = !started_;
          started_ = true;
          break;
        case Kind::Header:
          // A second header is refused, so the size the pixels are checked against cannot change.
          ok = started_ && !header_ && r.width > 0 && r.height > 0 &&
               picture::within_size_limits(r.width, r.height, max_pixels_) && day_taken(r, e.taken);
          header_ = true;
          width_ = e.width = static_cast<int>(r.width);
          height_ = e.height = static_cast<int>(r.height);
          break;
        case Kind::Progress:
          ok = header_ && r.percent <= 100;
          e.percent = static_cast<std::uint8_t>(r.percent);
          break;
        case Kind::Done:
          // Sized by the stored header, not by this report; before a header both sizes are 0 and
          // map returns empty.
          e.pixels = SharedPixels::map(fd[0], width_, height_);
          ok = header_ && e.pixels;
          break;
        case Kind::Failed:
          e.failure.assign(packet.data() + sizeof r, text);
          ok = started_ && plain_text(e.failure);
          break;
        default:
          ok = false;
      }
    }
    if (!ok) {
      events.push_back(failed());
      break;
    }
    if (e.kind == Kind::Failed) {
      // The decoder's own text is kept here, while a refused report above gets the general
      // message.
      events.push_back(failed(std::move(e.failure)));
      break;
    }
    const bool done = e.kind == Kind::Done;
    events.push_back(std::move(e));
    // No signal is sent after Done; the destructor still ends the process if it lingers.
    if (done) over_ = true;
  }
  return events;
}

}  // namespace decode
