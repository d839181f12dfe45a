/*
 * Moves one datagram and the descriptors beside it over a socket, in a single sendmsg or recvmsg
 * call that is repeated only when a signal interrupts it. Both directions size their control
 * buffer for four descriptors. The receiver hands over a packet whole or not at all: anything cut
 * short becomes an error, and the descriptors that did arrive are closed.
 */
#include "decode/channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace decode {

namespace {

constexpr std::size_t kMaxFds = 4;

}  // namespace

bool send_packet(int socket, const void* data, std::size_t size, std::span<const int> fds) {
  if (fds.size() > kMaxFds) {
    errno = EINVAL;
    return false;
  }
  iovec iov{const_cast<void*>(data), size};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)] = {};
  if (!fds.empty()) {
    msg.msg_control = control;
    // The length covers only the descriptors passed, not the whole buffer.
    msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
    std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
  }
  ssize_t n = 0;
  do {
    // With MSG_NOSIGNAL a closed peer gives EPIPE instead of a SIGPIPE that could end the process.
    n = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(size);
}

ssize_t receive_packet(int socket, void* data, std::size_t size, std::span<int> fds, std::size_t& fd_count,
                       bool wait) {
  fd_count = 0;
  iovec iov{data, size};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)] = {};
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n = 0;
  do {
    n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  bool overflow = (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // cmsg_len counts the header too: with 4-byte ints, 8 bytes beyond CMSG_LEN(0) are two
    // descriptors.
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      if (fd_count < fds.size())
        fds[fd_count++] = fd;
      else {
        ::close(fd);
        overflow = true;
      }
    }
  }
  if (overflow) {
    for (std::size_t i = 0; i < fd_count; ++i) ::close(fds[i]);
    fd_count = 0;
    // Set after the closes, which may change errno themselves.
    errno = EMSGSIZE;
    return -1;
  }
  return n;
}

}  // namespace decode
