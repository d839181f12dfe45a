// How core shows a warning box without knowing Qt.
#pragma once

#include <string>

// The app layer installs one that shows a warning box, tests their own.
class WarningSink {
 public:
  virtual ~WarningSink() = default;
  virtual void Warning(const std::string& message_cp932) = 0;
};
// Returns the sink it replaces.
WarningSink* SetWarningSink(WarningSink* sink);
// Shows a warning through the installed sink (nothing when none is installed).
void ShowWarning(const std::string& message_cp932);
