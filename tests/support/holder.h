// The settings holder and the warning sink as the core and window tests install them.
#pragma once

#include <string>
#include <vector>

#include "core/warnings.h"
#include "settings/formMain.h"

namespace testing_support {

// Remembers every warning in the order shown.
struct RecordingWarnings : WarningSink {
  void Warning(const std::string& message_cp932) override { messages.push_back(message_cp932); }
  std::vector<std::string> messages;
};

// Makes holder the MainForm and sink the warning sink (none: warnings go nowhere) for
// its lifetime; afterwards the previous MainForm is back and no sink is installed.
class HolderScope {
 public:
  explicit HolderScope(TMainForm& holder, WarningSink* sink = nullptr);
  ~HolderScope();
  HolderScope(const HolderScope&) = delete;
  HolderScope& operator=(const HolderScope&) = delete;

 private:
  TMainForm* previous_;
};

}  // namespace testing_support
