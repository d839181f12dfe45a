#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <optional>
#include <vector>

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

// One line of the file: content [begin, end), line end [end, next).
struct Line {
  std::size_t begin;
  std::size_t end;
  std::size_t next;
};

// Lines end with LF, CRLF or a lone CR; the last one may have no line end.
std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) {
      lines.push_back({begin, text.size(), text.size()});
      break;
    }
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    lines.push_back({begin, end, next});
    begin = next;
  }
  return lines;
}

enum class Kind { Blank, Section, Key, Other };

struct Parsed {
  Kind kind = Kind::Other;
  std::string_view name;
  std::string_view value;
};

Parsed parse(std::string_view line) {
  const std::string_view t = trim(line);
  if (t.empty()) return {Kind::Blank, {}, {}};
  if (t.front() == ';') return {};
  if (t.front() == '[') {
    // 0x5D may be the second byte of a double-byte character inside the name.
    for (std::size_t i = 1; i < t.size(); i += base::char_size(t, i))
      if (t[i] == ']') return {Kind::Section, trim(t.substr(1, i - 1)), {}};
    return {};
  }
  // "=" (0x3D) is never the second byte of a double-byte character.
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return {};
  return {Kind::Key, trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
}

constexpr std::size_t npos = std::string_view::npos;

// Where a key stands, or would go: only the first block of a section counts.
struct Place {
  std::size_t header = npos;       // line of the section header
  std::size_t key = npos;          // line of the key
  std::size_t last_filled = npos;  // last non-blank line of the section
  std::string_view value;
};

Place locate(std::string_view text, const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  const std::string want_section = base::ascii_lower(trim(section));
  const std::string want_key = base::ascii_lower(trim(key));
  Place place;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Parsed p = parse(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
    if (place.header == npos) {
      if (p.kind == Kind::Section && base::ascii_lower(p.name) == want_section) place.header = place.last_filled = i;
      continue;
    }
    if (p.kind == Kind::Section) break;
    if (p.kind != Kind::Blank) place.last_filled = i;
    if (p.kind == Kind::Key && base::ascii_lower(p.name) == want_key) {
      place.key = i;
      place.value = p.value;
      break;
    }
  }
  return place;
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

std::optional<std::string> read_all(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      bytes.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      close(fd);
      return std::nullopt;
    }
  }
  close(fd);
  return bytes;
}

std::string folder_of(const std::string& path) {
  const std::size_t at = path.rfind('/');
  if (at == std::string::npos) return ".";
  return at == 0 ? "/" : path.substr(0, at);
}

// The file a write must replace: symbolic links are followed so that the link stays a link.
// Empty for a loop of links.
std::string final_target(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n <= 0) return {};
    link.resize(static_cast<std::size_t>(n));
    path = link.front() == '/' ? link : folder_of(path).append("/").append(link);
  }
  return {};
}

mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  const mode_t mask = umask(022);  // no /proc: read it the old way
  umask(mask);
  return mask;
}

// The file's text with key set to value.
std::string updated(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
  const std::vector<Line> lines = split_lines(text);
  std::string eol = "\r\n";
  if (!lines.empty() && lines.front().next > lines.front().end)
    eol = std::string(text.substr(lines.front().end, lines.front().next - lines.front().end));
  const std::string entry = std::string(trim(key)) + "=" + std::string(value);

  const Place place = locate(text, lines, section, key);
  std::string out;
  if (place.key != npos) {
    const Line& l = lines[place.key];
    out.append(text.substr(0, l.begin)).append(entry).append(text.substr(l.end));
  } else if (place.header != npos) {
    const Line& l = lines[place.last_filled];
    out.append(text.substr(0, l.next));
    if (l.next == l.end) out.append(eol);
    out.append(entry).append(eol).append(text.substr(l.next));
  } else {
    out.append(text);
    if (!lines.empty() && lines.back().next == lines.back().end) out.append(eol);
    out.append("[").append(trim(section)).append("]").append(eol).append(entry).append(eol);
  }
  return out;
}

// Temporary file in the target's folder, written, synced and renamed over the target.
bool replace(const std::string& target, const std::string& bytes, mode_t mode, const struct stat* old) {
  const std::string folder = folder_of(target);
  std::string temp = folder + "/.profile-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  if (old && fchown(fd, old->st_uid, old->st_gid) != 0) {
    // Only root may give the file away; keep at least the group when we belong to it.
    [[maybe_unused]] const int kept = fchown(fd, static_cast<uid_t>(-1), old->st_gid);
  }
  bool ok = fchmod(fd, mode) == 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR)
      ok = false;
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; the data are already safe if this fails.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace

std::string get_private_profile_string(std::string_view section, std::string_view key, std::string_view def,
                                       std::string_view path, std::size_t buffer_size) {
  const auto name = fs_name(path);
  if (!name) return fit(def, buffer_size);
  const auto text = read_all(*name);
  if (!text) return fit(def, buffer_size);
  const std::vector<Line> lines = split_lines(*text);
  const Place place = locate(*text, lines, section, key);
  if (place.key == npos) return fit(def, buffer_size);
  return fit(strip_quotes(place.value), buffer_size);
}

bool write_private_profile_string(std::string_view section, std::string_view key, std::string_view value,
                                  std::string_view path) {
  const auto name = fs_name(path);
  if (!name || name->empty()) return false;
  const std::string target = final_target(*name);
  if (target.empty()) return false;

  struct stat st {};
  if (stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || access(target.c_str(), W_OK) != 0) return false;
    // A file we cannot read would lose its other lines: refuse rather than replace it.
    const auto text = read_all(target);
    if (!text) return false;
    const std::string bytes = updated(*text, section, key, value);
    if (bytes == *text) return true;
    return replace(target, bytes, st.st_mode & 07777, &st);
  }
  if (errno != ENOENT || access(folder_of(target).c_str(), W_OK | X_OK) != 0) return false;
  return replace(target, updated({}, section, key, value), 0666 & ~current_umask(), nullptr);
}

}  // namespace platform
