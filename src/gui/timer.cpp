#include "gui/timer.h"

#include <QPointer>

#include "gui/application.h"
#include "gui/busy.h"

namespace gui {

Timer::Timer(QObject* parent, std::int32_t interval, bool enabled)
    : QObject(parent), enabled_(enabled), interval_(interval) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (busy()) {
      // Held until the decoding is over, then delivered once.
      if (!held_) {
        held_ = true;
        post([self = QPointer<Timer>(this)] {
          if (!self) return;
          self->held_ = false;
          if (self->running() && self->OnTimer) self->OnTimer();
        });
      }
      return;
    }
    if (OnTimer) guarded(OnTimer);
  });
  restart();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  restart();
}

void Timer::SetInterval(std::int32_t interval) {
  if (interval == interval_) return;
  interval_ = interval;
  restart();
}

void Timer::restart() {
  timer_.stop();
  if (enabled_ && interval_ > 0) timer_.start(interval_);
}

}  // namespace gui
