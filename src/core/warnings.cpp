#include "core/warnings.h"

namespace {

WarningSink* warning_sink = nullptr;

}  // namespace

void SetWarningSink(WarningSink* sink) { warning_sink = sink; }

void ShowWarning(const std::string& message_cp932) {
  if (warning_sink) warning_sink->Warning(message_cp932);
}
