#include "platform/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "support/test_support.h"

using testing_support::TempDir;

namespace {

// Starts a copy of sleep at path; returns once it runs that file.
pid_t start_copy(const std::string& path) {
  std::filesystem::copy_file("/bin/sleep", path);
  int exec_done[2];
  if (pipe2(exec_done, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    execl(path.c_str(), "sleep", "600", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(exec_done[1]);
  char c;
  while (read(exec_done[0], &c, 1) > 0) {
  }
  close(exec_done[0]);
  return pid;
}

}  // namespace

// The settings file and the guard keep the executable's name after it was removed or
// replaced; a file really named "... (deleted)" keeps its name.
TEST(ExecutablePath, NameSurvivesRemovalAndReplacement) {
  enum Then { Runs, Removed, Replaced };
  const struct {
    std::string name;
    Then then;
  } cases[] = {
      {"pomurika", Runs},    {"pomurika", Removed},    {"pomurika", Replaced},
      {"x (deleted)", Runs}, {"x (deleted)", Removed}, {"josé 写真😀", Replaced},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = std::filesystem::canonical(dir.path()).string() + "/" + c.name;
    const pid_t pid = start_copy(path);
    ASSERT_GT(pid, 0);
    if (c.then == Removed) unlink(path.c_str());
    if (c.then == Replaced) {
      std::filesystem::copy_file("/bin/sleep", path + ".new");
      rename((path + ".new").c_str(), path.c_str());
    }
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    EXPECT_EQ(platform::executable_path_from(link.c_str()), platform::system_name(path)) << c.name << " " << c.then;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}
