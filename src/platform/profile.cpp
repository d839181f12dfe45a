#include "platform/profile.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "base/cp932.h"
#include "platform/atomic_save.h"
#include "platform/paths.h"

namespace platform {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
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

// Opens the regular file behind a CP932 path for reading, through trusted links only:
// target is its file system name (empty when the path has none), fd and st as open_regular's.
std::error_code open_trusted(std::string_view path, std::string& target, int& fd, struct stat& st) {
  const auto name = fs_name(path);
  if (!name || name->empty())
    return std::make_error_code(name ? std::errc::no_such_file_or_directory : std::errc::illegal_byte_sequence);
  std::error_code error;
  target = trusted_target(*name, error);
  if (error) return error;
  return open_regular(target, kMaxProfileSize, fd, st);
}

}  // namespace

Profile::Profile(std::string_view path, std::string_view seed) {
  blocks_.emplace_back();
  error_ = open_trusted(path, target_, fd_, st_);
  if (error_ == std::errc::no_such_file_or_directory && !target_.empty()) {
    error_.clear();
    state_ = State::Absent;
    if (seed.empty()) return;
    // The seed's lines stand in for the file's; the save creates the file even unchanged.
    std::string seed_target;
    if (open_trusted(seed, seed_target, fd_, st_) || parse()) {
      blocks_.clear();
      blocks_.emplace_back();
      return;
    }
    dirty_ = true;
  } else if (!error_) {
    error_ = parse();
    if (!error_) {
      state_ = State::Loaded;
    } else {
      blocks_.clear();
      blocks_.emplace_back();
    }
  }
}

Profile::~Profile() {
  if (fd_ >= 0) close(fd_);
}

// One pass over the file: where each section begins, and the text of those small enough
// to keep. The others are read again only if they are asked for, and a save copies them.
std::error_code Profile::parse() {
  LineReader reader(fd_, static_cast<std::uint64_t>(st_.st_size), kMaxProfileSize);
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
  return reader.error();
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
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      broken_ = std::make_error_code(std::errc::resource_unavailable_try_again);  // the file shrank
      return false;
    } else if (errno != EINTR) {
      broken_ = std::error_code(errno, std::generic_category());
      return false;
    }
  }
  block.bytes = std::move(bytes);
  block.held = true;
  return true;
}

// Calls fn for each line of block, header first, until it returns false.
template <class Fn>
void Profile::each_line(const Block& block, Fn&& fn) const {
  if (block.split) {
    for (const Line& line : block.lines)
      if (!fn(line)) return;
  } else if (hold(block)) {
    Line line;
    for (LineCutter lines(block.bytes); lines.next(line);)
      if (!fn(line)) return;
  }
}

// Only blocks that change are held as lines; the others stay one piece of the file.
std::vector<Profile::Line>* Profile::split(Block& block) {
  if (!block.split) {
    if (!hold(block)) return nullptr;
    Line line;
    for (LineCutter lines(block.bytes); lines.next(line);) block.lines.push_back(line);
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

// Hands the file's bytes to out in order: the text of what is held, a copy from the file
// read for blocks too large to keep.
void Profile::emit(SaveWriter& out) const {
  for (const Block& block : blocks_) {
    if (block.split) {
      for (const Line& line : block.lines) {
        out.write(line.content);
        out.write(line.eol);
      }
    } else if (block.held) {
      out.write(block.bytes);
    } else {
      out.copy(fd_, block.begin, block.end - block.begin);
    }
  }
}

std::error_code Profile::save() {
  if (state_ == State::Unusable) return error_;
  if (broken_) return broken_;
  const struct stat* const old = state_ == State::Loaded ? &st_ : nullptr;
  if (const std::error_code error = prepare_save(target_, old != nullptr); error || !dirty_) return error;
  struct stat written {};
  const auto write = [this](SaveWriter& out) { emit(out); };
  if (const std::error_code error = replace_file(target_, old, write, written)) return error;
  state_ = State::Loaded;
  st_ = written;
  dirty_ = false;
  return {};
}

std::string quote_if_needed(std::string_view value) {
  if (value.empty()) return {};
  auto edge = [](char c) { return is_blank(c) || c == '"' || c == '\''; };
  if (edge(value.front()) || edge(value.back())) return std::string("\"").append(value).append("\"");
  return std::string(value);
}

}  // namespace platform
