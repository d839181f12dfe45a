#include "platform/atomic_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <vector>

#include "platform/safe_read.h"

namespace platform {

namespace {

std::error_code errno_code() { return {errno, std::generic_category()}; }

mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  const mode_t mask = umask(022);  // no /proc: read it the old way
  umask(mask);
  return mask;
}

// Temporary files are named ".<file>.save-XXXXXX" beside the file, and locked while a save
// writes them, so a later save can tell a leftover of a killed one from a live one.
std::string temp_prefix(const std::string& target) {
  return std::string(".").append(target.substr(target.rfind('/') + 1)).append(".save-");
}

void remove_leftovers(const std::string& target) {
  const std::string prefix = temp_prefix(target);
  DIR* dir = opendir(folder_of(target).c_str());
  if (!dir) return;
  const int dfd = dirfd(dir);
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
    const int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {
    }, now{};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dfd, e->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
      unlinkat(dfd, e->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

constexpr std::size_t kChunk = 1 << 16;

// The temporary file of one save, open and named: however the save ends (a failure, or the
// write callback throwing), the descriptor is closed and, unless the file took the target's
// name, the name removed while still locked, so no later save has to find it.
class TempFile {
 public:
  explicit TempFile(const std::string& pattern) : path_(pattern), fd_(mkostemp(path_.data(), O_CLOEXEC)) {}
  ~TempFile() {
    if (fd_ < 0) return;
    // Only while the name still is this file: a cleanup may have taken it and another save
    // made a file of the same name since.
    struct stat mine {
    }, named{};
    if (!renamed_ && fstat(fd_, &mine) == 0 && lstat(path_.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
        mine.st_ino == named.st_ino)
      unlink(path_.c_str());
    close(fd_);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // The file now has the target's name: it stays.
  void renamed() { renamed_ = true; }

 private:
  std::string path_;
  int fd_;
  bool renamed_ = false;
};

// Gives temp old's mode and owner, writes it through write, syncs it and renames it over
// target.
std::error_code fill_and_rename(TempFile& temp, const std::string& target, const struct stat* old,
                                const std::function<void(SaveWriter&)>& write, struct stat& written) {
  const int fd = temp.fd();
  if (old && fchown(fd, old->st_uid, old->st_gid) != 0) {
    // Only root may give the file away; keep at least the group when we belong to it.
    [[maybe_unused]] const int kept = fchown(fd, static_cast<uid_t>(-1), old->st_gid);
  }
  const mode_t mode = old ? old->st_mode & 07777 : 0666 & ~current_umask();
  if (fchmod(fd, mode) != 0) return errno_code();
  SaveWriter out(fd);
  write(out);
  if (std::error_code error = out.finish()) return error;
  if (fsync(fd) != 0 || fstat(fd, &written) != 0 || rename(temp.path().c_str(), target.c_str()) != 0)
    return errno_code();
  temp.renamed();
  return {};
}

}  // namespace

SaveWriter::SaveWriter(int fd) : fd_(fd) { buffer_.reserve(kChunk); }

void SaveWriter::write(std::string_view text) {
  if (buffer_.size() + text.size() > kChunk) flush();
  if (text.size() >= kChunk)
    write_all(text);
  else
    buffer_.append(text);
}

void SaveWriter::copy(int from, std::uint64_t offset, std::uint64_t length) {
  flush();
  auto in = static_cast<off_t>(offset);
  while (!error_ && length > 0) {
    const ssize_t n = copy_file_range(from, &in, fd_, nullptr, length, 0);
    if (n > 0) {
      length -= static_cast<std::uint64_t>(n);
    } else if (n == 0) {
      error_ = std::make_error_code(std::errc::resource_unavailable_try_again);  // the file shrank
    } else if (errno != EINTR) {
      break;
    }
  }
  if (error_ || length == 0) return;
  std::vector<char> chunk(std::size_t{1} << 20);  // copy_file_range could not do it all
  while (!error_ && length > 0) {
    const ssize_t n = pread(from, chunk.data(), std::min<std::uint64_t>(length, chunk.size()), in);
    if (n > 0) {
      write_all(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
      in += n;
      length -= static_cast<std::uint64_t>(n);
    } else if (n == 0) {
      error_ = std::make_error_code(std::errc::resource_unavailable_try_again);
    } else if (errno != EINTR) {
      error_ = errno_code();
    }
  }
}

std::error_code SaveWriter::finish() {
  flush();
  return error_;
}

void SaveWriter::flush() {
  write_all(buffer_);
  buffer_.clear();
}

void SaveWriter::write_all(std::string_view s) {
  while (!error_ && !s.empty()) {
    const ssize_t n = ::write(fd_, s.data(), s.size());
    if (n > 0)
      s.remove_prefix(static_cast<std::size_t>(n));
    else if (n < 0 && errno != EINTR)
      error_ = errno_code();
  }
}

std::error_code prepare_save(const std::string& target, bool exists) {
  remove_leftovers(target);
  const bool writable =
      exists ? access(target.c_str(), W_OK) == 0 : access(folder_of(target).c_str(), W_OK | X_OK) == 0;
  return writable ? std::error_code() : errno_code();
}

std::error_code replace_file(const std::string& target, const struct stat* old,
                             const std::function<void(SaveWriter&)>& write, struct stat& written) {
  const std::string folder = folder_of(target);
  const std::string pattern = folder + "/" + temp_prefix(target) + "XXXXXX";
  std::error_code error;
  for (int tries = 0; tries < 3; ++tries) {
    TempFile temp(pattern);
    if (temp.fd() < 0) return errno_code();
    // A save that cleans up leftovers the moment we create the file may have removed it
    // before we locked it: then take another.
    struct stat st {};
    if (flock(temp.fd(), LOCK_EX) != 0 || fstat(temp.fd(), &st) != 0) {
      error = errno_code();
      continue;
    }
    if (st.st_nlink == 0) {
      error = std::make_error_code(std::errc::resource_unavailable_try_again);
      continue;
    }
    error = fill_and_rename(temp, target, old, write, written);
    if (error) return error;
    // Make the rename itself durable; the data are already safe if this fails.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
    return {};
  }
  return error;
}

}  // namespace platform
