// Private-profile (INI) files with the Windows semantics the settings file relies on.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/safe_read.h"

namespace platform {

class SaveWriter;

// 64 MiB: no settings file needs more; a larger file reads as unreadable.
inline constexpr std::size_t kMaxProfileSize = std::size_t{64} << 20;

// One profile file, read once: any number of gets and sets, then one save. All texts are
// CP932; the path too. Sections are kept in memory when small; a large one is read again
// only when asked for, and a save copies it from the file read, so a huge file costs
// about one read and one write.
//
// The file is reached through a symbolic link only when the kernel's rule for links in
// sticky shared folders would follow it: the link belongs to the user or to the owner of
// its folder (platform/safe_read.h). A file that is absent, reached through any other
// link, not a regular file, larger than kMaxProfileSize or unreadable reads as empty.
class Profile {
 public:
  // seed: a file read in place of path while path does not exist, as its starting point;
  // the save then writes path.
  explicit Profile(std::string_view path, std::string_view seed = {});
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  // The value of key in section, or def when the section or the key is absent. Names
  // match ASCII case-insensitively; blanks around names and values are trimmed and one
  // pair of matching quotes around a value is stripped; the first occurrence wins. At
  // most buffer_size - 1 bytes are returned, never half a double-byte character.
  std::string get(std::string_view section, std::string_view key, std::string_view def,
                  std::size_t buffer_size = 1024) const;

  // True when the file holds key in section (with any value, the empty one included).
  bool has(std::string_view section, std::string_view key) const;

  // Sets key in section to value: where the key stands (keeping the file's spelling of
  // its name), else after the section's last key line, else in a new section at the end.
  void set(std::string_view section, std::string_view key, std::string_view value);

  // Writes the file once, by replace_file (platform/atomic_save.h) over a trusted link's
  // target, so the link stays a link. Leftovers of earlier saves are removed first, and
  // nothing is written when nothing changed. Empty on success, else why the file was not
  // written: it could not be read (the causes of platform/safe_read.h; EILSEQ for a name
  // with no file system form, ENOENT for an empty one), it changed under us (EAGAIN), it
  // (for a new file, its folder) is not writable, or the save failed.
  std::error_code save();

 private:
  enum class State { Absent, Loaded, Unusable };
  using Line = TextLine;
  // A section header and the lines up to the next one; the first block has no header.
  // Its text is kept when it is small, else read again when it is asked for.
  struct Block {
    std::string_view name;
    std::uint64_t begin = 0, end = 0;  // where it stands in the file
    mutable std::string bytes;         // its text, while held and not split
    mutable bool held = true;
    std::vector<Line> lines;  // once split: its lines, header first
    bool split = false;
  };
  static constexpr std::size_t kKeptBlock = std::size_t{1} << 18;

  std::error_code parse();
  std::optional<std::string_view> lookup(std::string_view section, std::string_view key) const;
  std::size_t find(std::string_view section) const;
  bool hold(const Block& block) const;
  template <class Fn>
  void each_line(const Block& block, Fn&& fn) const;
  std::vector<Line>* split(Block& block);
  std::string_view keep(std::string s);
  void end_last_line();
  void emit(SaveWriter& out) const;

  State state_ = State::Unusable;
  std::error_code error_;  // why the file is unusable
  std::string target_;     // the file system's name of the file a save replaces
  int fd_ = -1;            // the file read, for blocks not kept
  struct stat st_ {};
  std::deque<Block> blocks_;       // a deque: lines point into the blocks' texts
  std::deque<std::string> added_;  // names, new and rewritten lines
  std::string_view eol_ = "\r\n";  // the file's line end, for new lines
  bool ends_with_line_end_ = true;
  bool dirty_ = false;
  mutable std::error_code broken_;  // a block could not be read again (the file changed under us): no save
};

// The text to write so that get returns value unchanged: in one pair of double quotes
// when it begins or ends with a blank or a quote, which a read would strip; else as is.
std::string quote_if_needed(std::string_view value);

}  // namespace platform
