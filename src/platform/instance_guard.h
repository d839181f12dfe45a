// The single-instance guard: a per-user lock named after the executable's file name.
// The kernel gives it up when the process ends, however it ends.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

class InstanceGuard {
 public:
  enum class State { Acquired, HeldElsewhere, Failed };

  // Tries to take the guard called name (CP932) in folder dir (file system name; empty:
  // runtime_dir(), the same folder for every start of the user).
  explicit InstanceGuard(const std::string& name, const std::string& dir = {});
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  State state() const { return state_; }
  // The folder of the lock (file system name); the activation channel lives beside it.
  const std::string& folder() const { return folder_; }
  // Why the guard Failed, as one line for the user (UTF-8); empty otherwise.
  const std::string& problem() const { return problem_; }
  // Gives the guard up early; the destructor does it otherwise.
  void release();

 private:
  State state_ = State::Failed;
  std::string folder_;
  std::string problem_;
  int fd_ = -1;
};

// The guard name of an executable path: the text after the last "/" (CP932-aware).
std::string guard_name(const std::string& executable_path);

// True when the process at the other end of the connected local socket fd runs as user
// uid, as the kernel recorded it at the connection; false when it cannot tell.
bool peer_is_user(int fd, uid_t uid);

}  // namespace platform
