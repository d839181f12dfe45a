// One picture decoded in a decoder process, seen from the window's process: it starts the
// process, reads its reports without waiting, checks each one, and maps the pixels it made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decode/channel.h"
#include "picture/formats.h"
#include "picture/picture.h"

namespace decode {

// Pixels a decoder process made, mapped read-only: 0xFFRRGGBB, rows top-down, no padding.
class SharedPixels {
 public:
  SharedPixels() = default;
  ~SharedPixels();
  SharedPixels(SharedPixels&& other) noexcept;
  SharedPixels& operator=(SharedPixels&& other) noexcept;
  SharedPixels(const SharedPixels&) = delete;
  SharedPixels& operator=(const SharedPixels&) = delete;

  // Maps a sealed memory file of exactly width × height pixels; empty when it is not one.
  static SharedPixels map(int fd, int width, int height);

  explicit operator bool() const { return data_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::uint32_t* data() const { return static_cast<const std::uint32_t*>(data_); }

 private:
  void* data_ = nullptr;
  std::size_t bytes_ = 0;
  int width_ = 0, height_ = 0;
};

class Job {
 public:
  // Starts a decoder process for the open file with the decoder chosen for it. Raises
  // base::Error when none can be started.
  Job(const picture::PictureFile& file, const picture::FormatEntry& format, std::uint64_t max_pixels,
      picture::Fit fit);
  // A decoding whose reports come on a channel the caller writes (a test plays the decoder):
  // no process is started, and the channel is the job's.
  Job(int channel, const picture::FormatEntry& format, std::uint64_t max_pixels);
  // Ends the decoder process at once, whatever it is doing.
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // The descriptor to watch for reports.
  int channel() const { return channel_; }
  // How long the decoding may take before it is given up.
  std::uint64_t wall_ms() const { return wall_ms_; }
  // True once Done or Failed has been returned.
  bool over() const { return over_; }

  struct Event {
    Kind kind = Kind::Failed;
    int width = 0, height = 0;                // Header
    std::optional<picture::DateTaken> taken;  // Header: the day the picture was taken
    std::uint8_t percent = 0;                 // Progress
    std::string failure;                      // Failed: the report's text (CP932)
    SharedPixels pixels;                      // Done
  };
  // What the decoder has sent, in order, without waiting. A report out of order or out of
  // bounds (a header's day taken that is neither a real date nor all 0), pixels that are not
  // what the header said, and a decoder that ends (killed by its filter or a limit, crashed)
  // before Done are a Failed event, after which nothing more comes.
  std::vector<Event> read();
  // The decoding is given up (it took too long): the process ends, and this is its Failed event.
  Event give_up();

 private:
  Event failed(std::string text = {});

  int channel_ = -1, pidfd_ = -1;
  std::string format_name_;
  std::uint64_t max_pixels_;
  std::uint64_t wall_ms_ = 0;
  bool started_ = false, header_ = false, over_ = false;
  int width_ = 0, height_ = 0;
};

}  // namespace decode
