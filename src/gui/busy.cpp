/*
 * Counts nested busy scopes and holds back posted work while one is open; when the outermost scope
 * ends, the held functions are posted again.
 */
#include "gui/busy.h"

#include <QCoreApplication>
#include <QTimer>
#include <vector>

#include "gui/application.h"

namespace gui {

namespace {

int depth = 0;
std::vector<std::function<void()>> waiting;

}  // namespace

bool busy() { return depth > 0; }

BusyScope::BusyScope() { ++depth; }

BusyScope::~BusyScope() {
  if (--depth > 0) return;
  auto ready = std::move(waiting);
  waiting.clear();
  for (auto& f : ready) post(std::move(f));
}

void post(std::function<void()> f) {
  QTimer::singleShot(0, qApp, [f = std::move(f)]() mutable {
    // Tested when the timer fires, not when post is called, since a scope may have opened in
    // between.
    if (busy())
      waiting.push_back(std::move(f));
    else
      guarded(f);
  });
}

void flush_screen() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

}  // namespace gui
