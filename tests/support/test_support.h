// Helpers shared by the tests: temporary folders, a fixed clock, file bytes, expected errors.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/system.h"

// Expects statement to raise base::Error with exactly message (CP932 bytes). Fails, saying
// what happened instead, when it raises nothing, another message or another type; more
// context can be streamed: EXPECT_ERROR(Load(name), want) << name;
#define EXPECT_ERROR(statement, message) \
  EXPECT_PRED_FORMAT2(                   \
      ::testing_support::ErrorCheck(#statement), [&] { statement; }, message)

namespace testing_support {

// The predicate-formatter behind EXPECT_ERROR; keeps the statement as written for the report.
class ErrorCheck {
 public:
  explicit ErrorCheck(const char* statement_text) : statement_text_(statement_text) {}
  testing::AssertionResult operator()(const char* statement_code, const char* message_code,
                                      const std::function<void()>& statement, const std::string& message) const;

 private:
  const char* statement_text_;
};

// A fresh folder under the temporary folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs body in a forked child, dropped to user uid when the test runs as root, and gives back
// the text body returned; nullopt when the child failed to tell. What body changes (the
// environment, the settings holder) stays in the child.
std::optional<std::string> in_child_as(uid_t uid, const std::function<std::string()>& body);
// The same as nobody: root ignores file modes, nobody does not.
inline std::optional<std::string> in_child_as_nobody(const std::function<std::string()>& body) {
  return in_child_as(65534, body);
}

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// A System whose answers the test sets; installed for its lifetime.
class FakeSystem : public platform::System {
 public:
  FakeSystem();
  ~FakeSystem() override;
  std::string executable_path() override { return exe; }
  std::uint32_t tick_count() override { return ticks; }
  base::LocalTime local_time() override { return time; }
  char decimal_separator() override { return separator; }

  std::string exe = "/opt/tools/pomurika";
  std::uint32_t ticks = 12345;
  base::LocalTime time{1999, 5, 1, 10, 0, 0, 0};
  char separator = '.';

 private:
  platform::System* previous_;
};

}  // namespace testing_support
