// The packets between the window's process, the launcher and the decoder processes: one
// datagram each over SOCK_SEQPACKET sockets, descriptors passed beside it (SCM_RIGHTS).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace decode {

// Sends one packet with the descriptors; false (errno set) when it could not be sent whole.
bool send_packet(int socket, const void* data, std::size_t size, std::span<const int> fds = {});

// Receives one packet into data, and its descriptors (close-on-exec, owned by the caller) into
// fds, fd_count of them. Returns its size, 0 at the end of the stream, -1 with errno set:
// EAGAIN when nothing is waiting (wait false), EMSGSIZE for a packet or descriptors that did not
// fit (those that came are closed), or the call's own.
ssize_t receive_packet(int socket, void* data, std::size_t size, std::span<int> fds, std::size_t& fd_count,
                       bool wait);

// What a decoder process reports, in this order: Started; Header once the shown size is known;
// Progress while it decodes; then Done with the pixels' descriptor, or Failed with a text.
enum class Kind : std::uint32_t { Started = 1, Header = 2, Progress = 3, Done = 4, Failed = 5 };

struct Report {
  Kind kind;
  std::uint32_t width = 0, height = 0;         // Header
  std::uint32_t year = 0, month = 0, day = 0;  // Header: the day taken, all 0 for none
  std::uint32_t percent = 0;                   // Progress
  std::uint32_t text_size = 0;                 // Failed: the CP932 text that follows
};
// Sent and received as its bytes: every one of them a field's.
static_assert(std::is_trivially_copyable_v<Report> && std::has_unique_object_representations_v<Report>);

inline constexpr std::size_t kMaxReportText = 1024;

// What the window's process asks the launcher for, with the picture's descriptor and the new
// decoder's end of its channel.
struct LaunchRequest {
  std::uint32_t format = 0;  // index into picture::formats()
  std::uint64_t max_pixels = 0;
  std::int32_t fit_width = 0, fit_height = 0;
};

}  // namespace decode
