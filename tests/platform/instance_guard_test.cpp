/*
 * Checks that a named lock in a folder has one holder at a time, whether the rival is another
 * process or a second guard in the same one. The usual path is to take a guard here, then let
 * state_in_other_process fork a child that tries the same name and folder and hands its state back
 * as the exit code. Other tests cover how the lock ends, where it lives when no folder is given,
 * and which names and folders make it fail.
 */
#include "platform/instance_guard.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "base/cp932.h"
#include "platform/paths.h"
#include "support/test_support.h"

namespace {

using platform::InstanceGuard;
using State = InstanceGuard::State;
using testing_support::TempDir;

// What another process sees when it tries the guard.
State state_in_other_process(const std::string& name, const std::string& dir) {
  const pid_t pid = fork();
  // _exit leaves at once, so the child runs neither the rest of the test nor the parent's exit
  // handlers. The state must fit the eight bits of an exit code.
  if (pid == 0) _exit(static_cast<int>(InstanceGuard(name, dir).state()));
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  return static_cast<State>(WEXITSTATUS(status));
}

TEST(InstanceGuardTest, HeldUntilReleased) {
  TempDir dir;
  InstanceGuard guard("pomurika", dir.path());
  ASSERT_EQ(guard.state(), State::Acquired);
  EXPECT_EQ(state_in_other_process("pomurika", dir.path()), State::HeldElsewhere);
  EXPECT_EQ(state_in_other_process("other", dir.path()), State::Acquired);
  // A second guard in the same process is refused too, which a lock owned per process, such as a
  // POSIX record lock, would not do.
  EXPECT_EQ(InstanceGuard("pomurika", dir.path()).state(), State::HeldElsewhere);
  guard.release();
  EXPECT_EQ(state_in_other_process("pomurika", dir.path()), State::Acquired);
}

TEST(InstanceGuardTest, KilledHolderGivesItUp) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    InstanceGuard guard("pomurika", dir.path());
    const char state = static_cast<char>(guard.state());
    if (write(ready[1], &state, 1) != 1) _exit(1);
    // The guard's destructor is never reached, so only the death of the process can free the lock.
    for (;;) pause();
  }
  // With this copy of the write end closed, a child that dies early makes the read below return 0
  // instead of blocking for ever.
  close(ready[1]);
  char state = -1;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  close(ready[0]);
  EXPECT_EQ(static_cast<State>(state), State::Acquired);
  EXPECT_EQ(InstanceGuard("pomurika", dir.path()).state(), State::HeldElsewhere);

  ASSERT_EQ(kill(holder, SIGKILL), 0);
  // kill only sends the signal; the wait makes sure the holder has ended before the lock is tried
  // again.
  ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
  EXPECT_EQ(InstanceGuard("pomurika", dir.path()).state(), State::Acquired);
}

TEST(InstanceGuardTest, NamesAndFolders) {
  TempDir dir;
  {
    InstanceGuard guard(base::sj("表示"), dir.path());
    EXPECT_EQ(guard.state(), State::Acquired);
    EXPECT_EQ(access(dir.file("表示.lock").c_str(), F_OK), 0);  // the UTF-8 name on disk
    EXPECT_EQ(state_in_other_process(base::sj("表示"), dir.path()), State::HeldElsewhere);
  }
  EXPECT_EQ(InstanceGuard("\x81\x20", dir.path()).state(), State::Failed);  // no UTF-8 form
  EXPECT_EQ(InstanceGuard("", dir.path()).state(), State::Failed);
  EXPECT_EQ(InstanceGuard("pomurika", dir.file("missing")).state(), State::Failed);
}

// Without a folder given, the guard lives where every start of the user looks.
TEST(InstanceGuardTest, SameLockWithAndWithoutXdgRuntimeDir) {
  TempDir other;
  // This lock lives in the user's real runtime folder, not in a TempDir, so the process id keeps
  // parallel runs apart.
  const std::string name = "pomurika-test-" + std::to_string(getpid());
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = xdg ? xdg : "";
  unsetenv("XDG_RUNTIME_DIR");
  {
    InstanceGuard guard(name);
    ASSERT_EQ(guard.state(), State::Acquired) << guard.problem();
    setenv("XDG_RUNTIME_DIR", other.path().c_str(), 1);
    EXPECT_EQ(state_in_other_process(name, ""), State::HeldElsewhere);
  }
  xdg ? setenv("XDG_RUNTIME_DIR", saved.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
  unlink((platform::runtime_dir() + "/" + name + ".lock").c_str());
}

// Someone else made the user's folder first: the guard fails and says which folder and whose.
TEST(InstanceGuardTest, FolderOfAnotherUserIsRefusedWithTheReason) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  // Gives ids from 40000 to 59999: process 25000 acts as user 45000.
  const uid_t victim = 40000 + static_cast<uid_t>(getpid() % 20000);
  const std::string folder = "/tmp/pomurika-" + std::to_string(victim);
  if (access(("/run/user/" + std::to_string(victim)).c_str(), F_OK) == 0) GTEST_SKIP() << "uid in use";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);  // made by root
  const std::optional<std::string> said = testing_support::in_child_as(victim, [] {
    InstanceGuard guard("pomurika");
    return std::to_string(static_cast<int>(guard.state())) + " " + guard.problem();
  });
  // Removed before the assertions, since a failing ASSERT returns and would leave root's folder in
  // /tmp.
  rmdir(folder.c_str());
  ASSERT_TRUE(said.has_value());
  EXPECT_EQ(*said, std::to_string(static_cast<int>(State::Failed)) + " " + folder +
                       " belongs to root (uid 0), not to uid " + std::to_string(victim));
}

// The name is what follows the last slash, so a path that ends in one gives an empty name, which
// the guard refuses. The CP932 case matters because the second byte of 表 is 0x5C, the backslash,
// and must not count as a separator.
TEST(InstanceGuardTest, GuardName) {
  const struct {
    std::string path, name;
  } cases[] = {
      {"/opt/tools/pomurika", "pomurika"},
      {"pomurika", "pomurika"},
      {"/pomurika.bin", "pomurika.bin"},
      {"/opt/tools/", ""},
      {base::sj("/ツール/表示"), base::sj("表示")},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::guard_name(c.path), c.name) << c.path;
}

// The activation channel takes requests only from the user's own processes; a descriptor
// that tells no peer counts as a stranger.
TEST(InstanceGuardTest, PeerIsTheUserOnlyWhenTheKernelSaysSo) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  EXPECT_TRUE(platform::peer_is_user(pair[0], getuid()));
  // The same socket asked about another id: having a peer is not enough, its user must match.
  EXPECT_FALSE(platform::peer_is_user(pair[0], getuid() + 1));
  EXPECT_FALSE(platform::peer_is_user(pipe_ends[0], getuid()));
  EXPECT_FALSE(platform::peer_is_user(-1, getuid()));
  for (int fd : {pair[0], pair[1], pipe_ends[0], pipe_ends[1]}) close(fd);
}

}  // namespace
