// While a picture decodes, the thread belongs to it: the progress window may be
// repainted, but timer ticks and posted work wait until the decoding is over.
#pragma once

#include <functional>

namespace gui {

bool busy();

class BusyScope {
 public:
  BusyScope();
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

// Runs f from the event loop once nothing is busy; an error it raises becomes the
// failure report.
void post(std::function<void()> f);

// Lets the window system show what was just painted, without input, sockets, timers
// or posted work getting a turn.
void flush_screen();

}  // namespace gui
