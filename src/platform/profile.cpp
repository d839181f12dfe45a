#include "platform/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <utility>

#include "base/cp932.h"
#include "platform/paths.h"

namespace platform {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The bytes of the line end that starts at stop (a CR or an LF before end): CR LF, or the one byte.
std::size_t line_end_size(const char* stop, const char* end) {
  return *stop == '\r' && stop + 1 < end && stop[1] == '\n' ? 2 : 1;
}

// Calls fn(line) for each line of text until it returns false. Lines end with LF, CRLF or a
// lone CR; the last one may have no line end.
template <class Line, class Fn>
void split_lines(std::string_view text, Fn&& fn) {
  const char* p = text.data();
  const char* const end = p + text.size();
  auto next_of = [&](char c) {
    const void* at = std::memchr(p, c, static_cast<std::size_t>(end - p));
    return at ? static_cast<const char*>(at) : end;
  };
  const char* cr = nullptr;
  const char* lf = nullptr;
  while (p < end) {
    if (cr < p) cr = next_of('\r');
    if (lf < p) lf = next_of('\n');
    const char* const stop = std::min(cr, lf);
    const char* next = stop;
    if (stop < end) next += line_end_size(stop, end);
    if (!fn(Line{std::string_view(p, static_cast<std::size_t>(stop - p)),
                 std::string_view(stop, static_cast<std::size_t>(next - stop))}))
      return;
    p = next;
  }
}

// The name of a section header line; a header missing its "]" names the rest of the line.
std::optional<std::string_view> section_name(std::string_view line) {
  const std::string_view t = trim(line);
  if (t.empty() || t.front() != '[') return std::nullopt;
  // 0x5D may be the second byte of a double-byte character inside the name.
  for (std::size_t i = 1; i < t.size(); i += base::char_size(t, i))
    if (t[i] == ']') return trim(t.substr(1, i - 1));
  return trim(t.substr(1));
}

bool is_comment(std::string_view line) {
  const std::string_view t = trim(line);
  return !t.empty() && t.front() == ';';
}

struct Entry {
  std::string_view name;
  std::string_view value;
};

// A key line below a section header: name "=" value.
std::optional<Entry> entry(std::string_view line) {
  const std::string_view t = trim(line);
  if (t.empty() || t.front() == ';') return std::nullopt;
  // "=" (0x3D) is never the second byte of a double-byte character.
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Entry{trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
}

std::string_view strip_quotes(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// What the caller's buffer would hold: a C string of at most buffer_size - 1 bytes.
// The cut never splits a double-byte character, so the text stays valid CP932.
std::string fit(std::string_view v, std::size_t buffer_size) {
  if (buffer_size == 0) return {};
  v = v.substr(0, v.find('\0'));
  if (v.size() > buffer_size - 1) {
    std::size_t n = buffer_size - 1;
    if (base::is_trail_byte(v, n)) --n;
    v = v.substr(0, n);
  }
  return std::string(v);
}

std::string folder_of(const std::string& path) {
  const std::size_t at = path.rfind('/');
  if (at == std::string::npos) return ".";
  return at == 0 ? "/" : path.substr(0, at);
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The file behind path: links are followed, each only when the kernel would follow it in
// a sticky world-writable folder (the link is the user's, or its folder's owner's), so a
// link another user planted can neither feed us values nor aim our save at a file of
// theirs. Nothing for a link not to be trusted or a loop of links.
std::optional<std::string> trusted_target(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    if (link.st_uid != geteuid()) {
      struct stat folder {};
      if (stat(folder_of(path).c_str(), &folder) != 0 || folder.st_uid != link.st_uid) return std::nullopt;
    }
    std::string to(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), to.data(), to.size());
    if (n <= 0) return std::nullopt;
    to.resize(static_cast<std::size_t>(n));
    path = to.front() == '/' ? to : folder_of(path).append("/").append(to);
  }
  return std::nullopt;
}

enum class OpenResult { Absent, Opened, Unusable };

// Opens a regular file of at most kMaxProfileSize bytes for reading. Never blocks on a pipe
// or a device: anything but a regular file is refused before it is opened.
OpenResult open_regular(const std::string& path, int& fd, struct stat& st) {
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? OpenResult::Absent : OpenResult::Unusable;
  if (!S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kMaxProfileSize) return OpenResult::Unusable;
  fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return OpenResult::Unusable;
  struct stat now {};
  if (fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
    st = now;
    return OpenResult::Opened;
  }
  close(fd);
  fd = -1;
  return OpenResult::Unusable;
}

// The lines of a file, read through one buffer and split as split_lines splits them; a
// file that turns out larger than kMaxProfileSize (its size may be wrong, as in /proc)
// is a failure.
template <class Line>
class LineReader {
 public:
  // size: what the file is thought to hold, so that a small file takes a small buffer.
  LineReader(int fd, std::uint64_t size)
      : fd_(fd), buffer_(std::clamp<std::uint64_t>(size + 1, 4096, std::uint64_t{1} << 20)) {}

  // The next line and its offset in the file; false at the end or on a failure. The line
  // stays valid until the next call.
  bool next(Line& line, std::uint64_t& offset) {
    for (;;) {
      const char* const base = buffer_.data();
      const char* const end = base + size_;
      if (cr_ == npos || cr_ < pos_) cr_ = find('\r');
      if (lf_ == npos || lf_ < pos_) lf_ = find('\n');
      const char* const stop = base + std::min(cr_, lf_);
      // A CR at the end of what was read may be the first half of CR LF.
      if (stop < end && !(*stop == '\r' && stop + 1 == end && !eof_)) {
        const char* next = stop + line_end_size(stop, end);
        line = Line{std::string_view(base + pos_, static_cast<std::size_t>(stop - base) - pos_),
                    std::string_view(stop, static_cast<std::size_t>(next - stop))};
        offset = start_ + pos_;
        pos_ = static_cast<std::size_t>(next - base);
        return true;
      }
      if (eof_) {
        if (pos_ == size_) return false;
        line = Line{std::string_view(base + pos_, size_ - pos_), {}};
        offset = start_ + pos_;
        pos_ = size_;
        return true;
      }
      if (!fill()) return false;
    }
  }
  bool ok() const { return ok_; }
  std::uint64_t size() const { return start_ + size_; }

 private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t find(char c) const {
    const void* at = std::memchr(buffer_.data() + pos_, c, size_ - pos_);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - buffer_.data()) : size_;
  }
  // Keeps the unread part at the front and reads more after it.
  bool fill() {
    std::memmove(buffer_.data(), buffer_.data() + pos_, size_ - pos_);
    start_ += pos_;
    size_ -= pos_;
    pos_ = 0;
    cr_ = lf_ = npos;
    if (size_ == buffer_.size())  // a line longer than the buffer
      buffer_.resize(std::min(buffer_.size() * 2, kMaxProfileSize + 1));
    ssize_t n;
    do n = read(fd_, buffer_.data() + size_, buffer_.size() - size_);
    while (n < 0 && errno == EINTR);
    if (n < 0 || start_ + size_ + static_cast<std::size_t>(std::max<ssize_t>(n, 0)) > kMaxProfileSize) {
      ok_ = false;
      return false;
    }
    if (n == 0) eof_ = true;
    size_ += static_cast<std::size_t>(n);
    return true;
  }

  int fd_;
  std::vector<char> buffer_;
  std::uint64_t start_ = 0;  // offset in the file of buffer_[0]
  std::size_t pos_ = 0, size_ = 0;
  std::size_t cr_ = npos, lf_ = npos;  // next CR and LF at or after pos_, npos when unknown
  bool eof_ = false, ok_ = true;
};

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
  return std::string(".").append(base_name(target)).append(".save-");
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

// Writes pieces to a file descriptor, gathering small ones.
class FileSink {
 public:
  explicit FileSink(int fd) : fd_(fd) { buffer_.reserve(kChunk); }
  void operator()(std::string_view s) {
    if (buffer_.size() + s.size() > kChunk) flush();
    if (s.size() >= kChunk)
      write_all(s);
    else
      buffer_.append(s);
  }
  // Copies length bytes of the file from at offset, in the kernel where it can.
  void copy(int from, std::uint64_t offset, std::uint64_t length) {
    flush();
    auto in = static_cast<off_t>(offset);
    while (ok_ && length > 0) {
      const ssize_t n = copy_file_range(from, &in, fd_, nullptr, length, 0);
      if (n > 0) {
        length -= static_cast<std::uint64_t>(n);
      } else if (n == 0) {
        ok_ = false;  // the file shrank since it was read
      } else if (errno != EINTR) {
        break;
      }
    }
    if (!ok_ || length == 0) return;
    std::vector<char> chunk(std::size_t{1} << 20);  // copy_file_range could not do it all
    while (ok_ && length > 0) {
      const ssize_t n = pread(from, chunk.data(), std::min<std::uint64_t>(length, chunk.size()), in);
      if (n > 0) {
        write_all(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
        in += n;
        length -= static_cast<std::uint64_t>(n);
      } else if (n == 0 || errno != EINTR) {
        ok_ = false;
      }
    }
  }
  bool finish() {
    flush();
    return ok_;
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  void flush() {
    write_all(buffer_);
    buffer_.clear();
  }
  void write_all(std::string_view s) {
    while (ok_ && !s.empty()) {
      const ssize_t n = write(fd_, s.data(), s.size());
      if (n > 0)
        s.remove_prefix(static_cast<std::size_t>(n));
      else if (n < 0 && errno != EINTR)
        ok_ = false;
    }
  }
  int fd_;
  bool ok_ = true;
  std::string buffer_;
};

}  // namespace

Profile::Profile(std::string_view path) {
  blocks_.emplace_back();
  const auto name = fs_name(path);
  if (!name || name->empty()) return;
  auto target = trusted_target(*name);
  if (!target) return;
  target_ = std::move(*target);
  switch (open_regular(target_, fd_, st_)) {
    case OpenResult::Absent:
      state_ = State::Absent;
      break;
    case OpenResult::Opened:
      if (parse()) {
        state_ = State::Loaded;
      } else {
        blocks_.clear();
        blocks_.emplace_back();
      }
      break;
    case OpenResult::Unusable:
      break;
  }
}

Profile::~Profile() {
  if (fd_ >= 0) close(fd_);
}

// One pass over the file: where each section begins, and the text of those small enough
// to keep. The others are read again only if they are asked for, and a save copies them.
bool Profile::parse() {
  LineReader<Line> reader(fd_, static_cast<std::uint64_t>(st_.st_size));
  Line line;
  std::uint64_t offset = 0;
  bool first = true;
  bool ended = true;
  while (reader.next(line, offset)) {
    if (first && !line.eol.empty()) eol_ = line.eol == "\r\n" ? "\r\n" : line.eol == "\n" ? "\n" : "\r";
    first = false;
    ended = !line.eol.empty();
    if (const auto name = section_name(line.content)) {
      blocks_.back().end = offset;
      Block& block = blocks_.emplace_back();
      block.name = keep(std::string(*name));
      block.begin = block.end = offset;
    }
    Block& block = blocks_.back();
    if (block.held) {
      block.bytes.append(line.content).append(line.eol);
      if (block.bytes.size() > kKeptBlock) {
        block.held = false;
        std::string().swap(block.bytes);
      }
    }
  }
  blocks_.back().end = reader.size();
  ends_with_line_end_ = ended;
  return reader.ok();
}

// The first block of section; 0 (the lines before any header) when there is none.
std::size_t Profile::find(std::string_view section) const {
  const std::string want = base::ascii_lower(trim(section));
  for (std::size_t b = 1; b < blocks_.size(); ++b)
    if (base::ascii_lower(blocks_[b].name) == want) return b;
  return 0;
}

// Reads a block that was too large to keep; false when the file no longer holds it.
bool Profile::hold(const Block& block) const {
  if (block.held) return true;
  std::string bytes(block.end - block.begin, '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(block.begin + done));
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n == 0 || errno != EINTR)
      break;
  }
  if (done < bytes.size()) {
    broken_ = true;
    return false;
  }
  block.bytes = std::move(bytes);
  block.held = true;
  return true;
}

// Calls fn for each line of block, header first, until it returns false.
template <class Fn>
void Profile::each_line(const Block& block, Fn&& fn) const {
  if (!block.split) {
    if (hold(block)) split_lines<Line>(block.bytes, fn);
    return;
  }
  for (const Line& line : block.lines)
    if (!fn(line)) return;
}

// Only blocks that change are held as lines; the others stay one piece of the file.
std::vector<Profile::Line>* Profile::split(Block& block) {
  if (!block.split) {
    if (!hold(block)) return nullptr;
    split_lines<Line>(block.bytes, [&](const Line& line) {
      block.lines.push_back(line);
      return true;
    });
    block.split = true;
  }
  return &block.lines;
}

std::string_view Profile::keep(std::string s) { return added_.emplace_back(std::move(s)); }

std::optional<std::string_view> Profile::lookup(std::string_view section, std::string_view key) const {
  const std::size_t b = find(section);
  if (b == 0) return std::nullopt;
  const std::string want = base::ascii_lower(trim(key));
  std::optional<std::string_view> value;
  bool header = true;
  each_line(blocks_[b], [&](const Line& line) {
    if (std::exchange(header, false)) return true;
    if (const auto e = entry(line.content); e && base::ascii_lower(e->name) == want) value = e->value;
    return !value;
  });
  return value;
}

std::string Profile::get(std::string_view section, std::string_view key, std::string_view def,
                         std::size_t buffer_size) const {
  const std::optional<std::string_view> value = lookup(section, key);
  return fit(value ? strip_quotes(*value) : def, buffer_size);
}

bool Profile::has(std::string_view section, std::string_view key) const { return lookup(section, key).has_value(); }

void Profile::set(std::string_view section, std::string_view key, std::string_view value) {
  const std::size_t b = find(section);
  if (b == 0) {
    end_last_line();
    Block& added = blocks_.emplace_back();
    added.name = keep(std::string(trim(section)));
    added.split = true;
    added.lines.push_back({keep(std::string("[").append(added.name).append("]")), eol_});
    added.lines.push_back({keep(std::string(trim(key)) + "=" + std::string(value)), eol_});
    dirty_ = true;
    return;
  }
  std::vector<Line>* const held = split(blocks_[b]);
  if (!held) return;
  std::vector<Line>& lines = *held;
  const std::string want = base::ascii_lower(trim(key));
  std::size_t last_key = 0;  // the header when the section has no key line
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view t = trim(lines[i].content);
    if (t.empty() || is_comment(t)) continue;
    last_key = i;
    const auto e = entry(t);
    if (!e || base::ascii_lower(e->name) != want) continue;
    std::string rewritten = std::string(e->name) + "=" + std::string(value);
    if (rewritten != lines[i].content) {
      lines[i].content = keep(std::move(rewritten));
      dirty_ = true;
    }
    if (lines[i].eol.empty()) {
      lines[i].eol = eol_;
      dirty_ = true;
    }
    return;
  }
  if (lines[last_key].eol.empty()) lines[last_key].eol = eol_;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last_key) + 1,
               {keep(std::string(trim(key)) + "=" + std::string(value)), eol_});
  dirty_ = true;
}

// A new section starts on a line of its own.
void Profile::end_last_line() {
  // From the end (std::ranges::reverse_view does not build with clang 14 on libstdc++ 12).
  for (auto b = blocks_.rbegin(); b != blocks_.rend(); ++b) {  // NOLINT(modernize-loop-convert)
    if (b->split ? b->lines.empty() : b->end == b->begin) continue;
    // A block not split is the file's last: it ends as the file does.
    if (!b->split && ends_with_line_end_) return;
    if (std::vector<Line>* lines = split(*b); lines && lines->back().eol.empty()) lines->back().eol = eol_;
    return;
  }
}

// Hands the file's bytes to sink in order: sink(text) for what is held, sink.copy(fd,
// offset, length) for blocks too large to keep.
template <class Sink>
void Profile::emit(Sink& sink) const {
  for (const Block& block : blocks_) {
    if (block.split) {
      for (const Line& line : block.lines) {
        sink(line.content);
        sink(line.eol);
      }
    } else if (block.held) {
      sink(std::string_view(block.bytes));
    } else {
      sink.copy(fd_, block.begin, block.end - block.begin);
    }
  }
}

bool Profile::save() {
  if (state_ == State::Unusable || broken_) return false;
  remove_leftovers(target_);
  if (state_ == State::Loaded) {
    if (access(target_.c_str(), W_OK) != 0) return false;
    return !dirty_ || replace(st_.st_mode & 07777, &st_);
  }
  if (access(folder_of(target_).c_str(), W_OK | X_OK) != 0) return false;
  return !dirty_ || replace(0666 & ~current_umask(), nullptr);
}

bool Profile::replace(mode_t mode, const struct stat* old) {
  const std::string folder = folder_of(target_);
  const std::string pattern = folder + "/" + temp_prefix(target_) + "XXXXXX";
  std::string temp;
  int fd = -1;
  for (int tries = 0; fd < 0; ++tries) {
    if (tries == 3) return false;
    temp = pattern;
    fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // A save that cleans up leftovers the moment we create the file may have removed it
    // before we locked it: then take another.
    struct stat st {};
    if (flock(fd, LOCK_EX) != 0 || fstat(fd, &st) != 0 || st.st_nlink == 0) {
      close(fd);
      fd = -1;
    }
  }
  if (old && fchown(fd, old->st_uid, old->st_gid) != 0) {
    // Only root may give the file away; keep at least the group when we belong to it.
    [[maybe_unused]] const int kept = fchown(fd, static_cast<uid_t>(-1), old->st_gid);
  }
  bool ok = fchmod(fd, mode) == 0 && !broken_;
  if (ok) {
    FileSink sink(fd);
    emit(sink);
    ok = sink.finish();
  }
  ok = ok && fsync(fd) == 0;
  struct stat written {};
  ok = ok && fstat(fd, &written) == 0;
  ok = ok && rename(temp.c_str(), target_.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  close(fd);
  if (!ok) return false;
  state_ = State::Loaded;
  st_ = written;
  dirty_ = false;
  // Make the rename itself durable; the data are already safe if this fails.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

std::string get_private_profile_string(std::string_view section, std::string_view key, std::string_view def,
                                       std::string_view path, std::size_t buffer_size) {
  return Profile(path).get(section, key, def, buffer_size);
}

bool write_private_profile_string(std::string_view section, std::string_view key, std::string_view value,
                                  std::string_view path) {
  Profile profile(path);
  profile.set(section, key, value);
  return profile.save();
}

std::string quote_if_needed(std::string_view value) {
  if (value.empty()) return {};
  auto edge = [](char c) { return is_blank(c) || c == '"' || c == '\''; };
  if (edge(value.front()) || edge(value.back())) return std::string("\"").append(value).append("\"");
  return std::string(value);
}

}  // namespace platform
