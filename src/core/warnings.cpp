/*
 * Keeps one process-wide sink pointer, not owned here and null at first, and forwards messages
 * through it.
 */
#include "core/warnings.h"

#include <utility>

namespace {

WarningSink* warning_sink = nullptr;

}  // namespace

WarningSink* SetWarningSink(WarningSink* sink) { return std::exchange(warning_sink, sink); }

void ShowWarning(const std::string& message_cp932) {
  if (warning_sink) warning_sink->Warning(message_cp932);
}
