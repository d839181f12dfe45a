#include "gui/timer.h"

#include <QPointer>

#include "gui/busy.h"

namespace gui {

Timer::Timer(QObject* parent, std::int32_t interval, bool enabled)
    : QObject(parent), enabled_(enabled), interval_(interval) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &Timer::tick);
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
  ++count_;
  timer_.stop();
  if (enabled_ && interval_ > 0) timer_.start(interval_);
}

void Timer::tick() {
  if (waiting_ == count_) return;
  waiting_ = count_;
  // Posted, so this callback returns at once; a decoding in progress holds it back until
  // it is over.
  post([self = QPointer<Timer>(this), count = count_] {
    if (!self) return;
    if (self->waiting_ == count) self->waiting_ = ~std::uint64_t{0};
    if (self->count_ == count && self->running() && self->OnTimer) self->OnTimer();
  });
}

}  // namespace gui
