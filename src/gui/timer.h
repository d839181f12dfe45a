// A window timer with the rule the program relies on: setting Enabled or Interval to
// the value it has changes nothing and a running count goes on; a new value restarts
// the count; an interval of 0 or less never ticks. A tick's handler runs from the event
// loop after the timer's own callback has returned, so the timer goes on ticking while
// a handler waits in a nested loop (a message box): Qt never delivers a timer again
// while its callback runs.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace gui {

class Timer : public QObject {
  Q_OBJECT

 public:
  explicit Timer(QObject* parent = nullptr, std::int32_t interval = 1000, bool enabled = true);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  std::int32_t Interval() const { return interval_; }
  void SetInterval(std::int32_t interval);
  // Whether a count is running now (enabled with a positive interval).
  bool running() const { return timer_.isActive(); }
  // Milliseconds left of the running count; -1 when none runs.
  int remaining_ms() const { return timer_.remainingTime(); }
  // Starts the count anew from this moment, if the timer is enabled: the same as
  // disabling and enabling it again.
  void restart();

  // The tick handler; an error it raises becomes the failure report.
  std::function<void()> OnTimer;

 private:
  void tick();

  QTimer timer_;
  bool enabled_;
  std::int32_t interval_;
  // Counts restarts: a waiting tick of an earlier count is dropped.
  std::uint64_t count_ = 0;
  // The count whose tick waits for its turn on the event loop; its further ticks fold
  // into that one.
  std::uint64_t waiting_ = ~std::uint64_t{0};
};

}  // namespace gui
