/*
 * Runs a forked decoder process from set-up to exit: it cuts the process down to two descriptors,
 * fixes its memory budget, confines it, then opens and decodes one picture. Results travel as
 * packets on the channel: Started, Header, Progress while the decoding runs, then Done with the
 * pixels' descriptor, or Failed when an error or a lack of memory stops the work. The text
 * converter and libheif are set up before the confinement because they look for files of their
 * own.
 */
#include "decode/worker.h"

#include <fcntl.h>
#include <libheif/heif.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "base/cp932.h"
#include "base/error.h"
#include "picture/formats.h"
#include "picture/limits.h"
#include "picture/picture.h"
#include "platform/machine.h"

namespace decode {

namespace {

constexpr int kPicture = 3;
constexpr int kChannel = 4;

// Kept at file scope because the reading handed to picture::set_memory_reading is a plain
// function; it gives this fixed figure, not what is free at the time.
std::uint64_t budget_memory = 0;

std::optional<std::uint64_t> budget_reading() { return budget_memory; }

bool keep_only(int picture_fd, int channel) {
  // Above every number they move to, so that neither is closed by the other's move.
  const int p = ::fcntl(picture_fd, F_DUPFD_CLOEXEC, 10);
  const int c = ::fcntl(channel, F_DUPFD_CLOEXEC, 10);
  if (p < 0 || c < 0) return false;
  if (::dup3(p, kPicture, O_CLOEXEC) < 0 || ::dup3(c, kChannel, O_CLOEXEC) < 0) return false;
  // Closes 0 to 2 and everything from 5 up, which takes the temporary copies at 10 or above with
  // it.
  return ::close_range(0, kPicture - 1, 0) == 0 && ::close_range(kChannel + 1, ~0U, 0) == 0;
}

void report(const Report& r, const std::string& text = {}, int fd = -1) {
  std::string packet(sizeof r, '\0');
  std::memcpy(packet.data(), &r, sizeof r);
  packet += text;
  if (fd >= 0)
    send_packet(kChannel, packet.data(), packet.size(), {&fd, 1});
  else
    send_packet(kChannel, packet.data(), packet.size());
}

void fail(const std::string& text) {
  Report r{Kind::Failed};
  const std::string cut = text.substr(0, kMaxReportText);
  // Counted after the cut, so it matches the bytes that follow the Report in the packet.
  r.text_size = static_cast<std::uint32_t>(cut.size());
  report(r, cut);
}

// The pixels in sealed shared memory: the window's process maps them as they are, and no one
// can change their size or their bytes afterwards.
int shared_copy(const picture::Pixels& px) {
  // Four bytes a pixel, widened before multiplying: 40000 by 30000 gives 4,800,000,000, more than
  // 32 bits hold.
  const std::size_t bytes = std::size_t(px.width) * std::size_t(px.height) * 4;
  const int fd = ::memfd_create("pomurika-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) throw std::bad_alloc();
  void* map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  std::memcpy(map, px.data.get(), bytes);
  ::munmap(map, bytes);
  // The kernel refuses the write seal while a writable shared mapping exists, so the unmapping has
  // to come first.
  if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) throw std::bad_alloc();
  return fd;
}

}  // namespace

bool enter_confinement(int picture_fd, int channel, Budget& budget) {
  struct stat st;
  if (::fstat(picture_fd, &st) != 0) return false;
  budget = budget_for(static_cast<std::uint64_t>(st.st_size), platform::machine().available_memory());
  budget_memory = budget.memory;
  picture::set_memory_reading(budget_reading);
  // The text converter loads its tables from files at its first use: the reports need it later.
  base::sj("ｴﾗｰ");
  // libheif looks for its plug-ins in a folder at its start.
  heif_init(nullptr);
  return keep_only(picture_fd, channel) && confine(budget);
}

void run_worker(int picture_fd, int channel, const LaunchRequest& request) {
  Budget budget;
  if (!enter_confinement(picture_fd, channel, budget)) ::_exit(2);
  report({Kind::Started});
  try {
    const auto formats = picture::formats();
    // The format is an index into this list; an index beyond it ends the process with status 2 and
    // no Failed report.
    if (request.format >= formats.size()) ::_exit(2);
    const picture::PictureFile file = picture::PictureFile::adopt(kPicture);
    const picture::Fit fit{request.fit_width, request.fit_height};
    const auto shown = picture::Picture::Open(file, formats[request.format], request.max_pixels, fit);
    Report header{Kind::Header};
    header.width = static_cast<std::uint32_t>(shown->Width());
    header.height = static_cast<std::uint32_t>(shown->Height());
    if (const std::optional<picture::DateTaken> taken = shown->DateTaken()) {
      header.year = static_cast<std::uint32_t>(taken->year);
      header.month = static_cast<std::uint32_t>(taken->month);
      header.day = static_cast<std::uint32_t>(taken->day);
    }
    report(header);
    const picture::Pixels& px = shown->Decode([](picture::Stage stage, std::uint8_t percent) {
      if (stage != picture::Stage::Running) return;
      Report r{Kind::Progress};
      r.percent = percent;
      report(r);
    });
    // The descriptor travels with the packet; this process's own copy goes when it exits.
    report({Kind::Done}, {}, shared_copy(px));
  } catch (const base::Error& e) {
    fail(e.message());
  } catch (const std::bad_alloc&) {
    fail({});  // the window's process names the format
  }
  ::_exit(0);
}

}  // namespace decode
