/*
 * Gives tests temporary folders, file access, a check on raised errors, a child process under
 * another user id, and a fake system. TempDir and FakeSystem undo in their destructors what their
 * constructors did, so FakeSystem objects must nest. in_child_as forks, so what its body changes
 * in memory stays in the child and just the returned string comes back.
 */
#include "support/test_support.h"

#include <cxxabi.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

#include "base/cp932.h"
#include "base/error.h"

namespace testing_support {

namespace {

// A CP932 message as a reader of the report sees it; the bytes too when that hides a difference.
std::string shown(const std::string& cp932, bool with_bytes) {
  std::string text = '"' + base::to_utf8_lossy(cp932) + '"';
  if (!with_bytes) return text;
  static constexpr char kHex[] = "0123456789ABCDEF";
  text += " (bytes";
  for (unsigned char c : cp932) text += std::string{' ', kHex[c >> 4], kHex[c & 0xF]};
  return text + ')';
}

std::string type_name(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns malloc'ed memory, hence free as the deleter.
  const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                         &std::free);
  return status == 0 ? name.get() : type.name();
}

}  // namespace

testing::AssertionResult ErrorCheck::operator()(const char* /*statement_code*/, const char* message_code,
                                                const std::function<void()>& statement,
                                                const std::string& message) const {
  std::string raised;
  try {
    statement();
    raised = "nothing";
  } catch (const base::Error& e) {
    if (e.message() == message) return testing::AssertionSuccess();
    // Different bytes can turn into the same lossy text; only then are the bytes worth printing.
    const bool looks_same = base::to_utf8_lossy(e.message()) == base::to_utf8_lossy(message);
    return testing::AssertionFailure() << statement_text_ << "\n  raised base::Error " << shown(e.message(), looks_same)
                                       << "\n  expected " << message_code << ": " << shown(message, looks_same);
  } catch (const std::exception& e) {
    raised = type_name(typeid(e)) + " \"" + e.what() + '"';
  } catch (...) {
    raised = "something that is no std::exception";
  }
  return testing::AssertionFailure() << statement_text_ << "\n  raised " << raised << "\n  expected base::Error "
                                     << message_code << ": " << shown(message, false);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pomurika-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::optional<std::string> in_child_as(uid_t uid, const std::function<std::string()>& body) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    close(out[0]);
    // Groups and group id go first, since after giving up root the process may no longer change
    // them. A caller that is not root runs body under its own user id.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0))
      _exit(1);
    const std::string said = body();
    // _exit skips the exit handlers and stdio buffers inherited from the parent; a short write
    // counts as failure.
    _exit(write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1);
  }
  // While the parent holds a write end itself, read would never see the end of the data.
  close(out[1]);
  std::string said;
  char buf[4096];
  // Reading to the end before waitpid lets a child with more output than the pipe holds finish.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return said;
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

FakeSystem::FakeSystem() : previous_(platform::set_system(this)) {}
FakeSystem::~FakeSystem() { platform::set_system(previous_); }

}  // namespace testing_support
