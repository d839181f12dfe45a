// Replacing a file whole: a kill at any moment leaves the old file or the new one, never
// a mix, and nothing that a later save does not clean up.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Failures are told by the errno of the call that failed (std::generic_category), except
// std::errc::resource_unavailable_try_again (EAGAIN): a file copied from shrank meanwhile,
// or a save running at the same moment took the temporary file away three times.

// Writes the new file's bytes: texts, gathered into large writes, and ranges of another
// open file, copied in the kernel where it can. After a failure it writes nothing more.
class SaveWriter {
 public:
  explicit SaveWriter(int fd);
  void write(std::string_view text);
  // Copies length bytes of the file open as from, starting at offset.
  void copy(int from, std::uint64_t offset, std::uint64_t length);
  // Writes what is gathered; the first failure, if any.
  std::error_code finish();

 private:
  void flush();
  void write_all(std::string_view s);
  int fd_;
  std::error_code error_;
  std::string buffer_;
};

// Before a save to target (a file system name, links resolved): removes what killed earlier
// saves to it left behind, and tells whether the save may be written: the file (exists) or
// else its folder must be writable. A save that finds nothing to change stops here.
std::error_code prepare_save(const std::string& target, bool exists);

// Writes ".<name>.save-XXXXXX" beside target through write, locked with flock while it is
// written, syncs it and renames it over target, then syncs the folder. The new file gets
// old's mode and, where it may, owner and group; without old (a new file) 0666 less the
// umask. written: the new file's status. On a failure target is untouched, and a
// temporary file that could not be removed is a leftover for the next save.
std::error_code replace_file(const std::string& target, const struct stat* old,
                             const std::function<void(SaveWriter&)>& write, struct stat& written);

}  // namespace platform
