/*
 * Swaps the global MainForm and warning sink on construction; nested scopes must end in reverse
 * order.
 */
#include "support/holder.h"

namespace testing_support {

HolderScope::HolderScope(TMainForm& holder, WarningSink* sink) : previous_(MainForm) {
  MainForm = &holder;
  SetWarningSink(sink);
}

HolderScope::~HolderScope() {
  SetWarningSink(nullptr);
  MainForm = previous_;
}

}  // namespace testing_support
