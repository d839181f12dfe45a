// A window timer with the rule the program relies on: setting Enabled or Interval to
// the value it has changes nothing and a running count goes on; a new value restarts
// the count; an interval of 0 or less never ticks.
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

  // The tick handler; an error it raises becomes the failure report.
  std::function<void()> OnTimer;

 private:
  void restart();

  QTimer timer_;
  bool enabled_;
  bool held_ = false;
  std::int32_t interval_;
};

}  // namespace gui
