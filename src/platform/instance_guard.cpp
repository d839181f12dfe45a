/*
 * Detects a second start by holding an flock on a lock file for as long as the guard object lives.
 * The state begins as Failed, so a return before the flock call only has to leave a reason.
 */
#include "platform/instance_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/cp932.h"
#include "platform/paths.h"

namespace platform {

InstanceGuard::InstanceGuard(const std::string& name, const std::string& dir) {
  folder_ = dir;
  if (folder_.empty()) {
    RuntimeDir found = runtime_folder();
    folder_ = std::move(found.path);
    problem_ = std::move(found.problem);
    if (folder_.empty()) return;
  }
  auto file = fs_name(name);
  if (!file || file->empty()) {
    problem_ = "the executable's name cannot name a lock file";
    return;
  }
  const std::string path = folder_ + "/" + *file + ".lock";
  // O_CLOEXEC keeps a program started from here from inheriting the descriptor, and with it the
  // lock.
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    problem_ = path + ": " + std::strerror(errno);
    return;
  }
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Acquired;
    return;
  }
  // EWOULDBLOCK means the lock is held through another open of the file; errno must be read before
  // close can change it.
  state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Failed;
  if (state_ == State::Failed) problem_ = path + ": " + std::strerror(errno);
  close(fd_);
  fd_ = -1;
}

InstanceGuard::~InstanceGuard() { release(); }

void InstanceGuard::release() {
  if (fd_ >= 0) close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
}

std::string guard_name(const std::string& executable_path) {
  // "/opt/a/b" gives "b"; a path ending in "/" gives an empty name.
  const std::size_t at = base::last_delimiter("/", executable_path);
  return at == std::string::npos ? executable_path : executable_path.substr(at + 1);
}

bool peer_is_user(int fd, uid_t uid) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer && peer.uid == uid;
}

}  // namespace platform
