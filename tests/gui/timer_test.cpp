/*
 * Tests the timer's counting and its tick handler on a running Qt event loop. Where possible the
 * tests read the time left instead of measuring delays, so that a busy machine does not upset
 * them. The later tests let a handler throw or wait in a nested loop, which shows what happens to
 * the error and to the ticks that follow.
 */
#include "gui/timer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>

#include "base/cp932.h"
#include "base/error.h"
#include "gui/application.h"
#include "gui/text.h"
#include "support/qt_support.h"

using base::sj;
using testing_support::answer_next_box;
using testing_support::SeenBox;

namespace {

// Milliseconds from now until t first ticks, or -1 within limit_ms.
int first_tick_after(gui::Timer& t, int limit_ms, const std::function<void()>& after_start = {}) {
  QElapsedTimer clock;
  clock.start();
  int at = -1;
  t.OnTimer = [&] {
    // Only the first tick is recorded; later ones within the same wait leave the time alone.
    if (at < 0) at = static_cast<int>(clock.elapsed());
  };
  if (after_start) after_start();
  while (at < 0 && clock.elapsed() < limit_ms) QTest::qWait(5);
  return at;
}

}  // namespace

TEST(Timer, SameValueKeepsTheCountNewValueRestartsIt) {
  // What is left of the count tells, whatever the machine's load.
  gui::Timer t(nullptr, 10000, true);
  // Some of the count has to pass first, or a restarted count could not be told from one that went
  // on.
  QTest::qWait(50);
  int left = t.remaining_ms();
  // A stopped timer reports -1, so this also shows that the count is running.
  ASSERT_GE(left, 0);
  ASSERT_LT(left, 10000);
  t.SetInterval(10000);
  t.SetEnabled(true);
  EXPECT_LE(t.remaining_ms(), left) << "an unchanged value restarted the count";
  t.SetInterval(10001);
  EXPECT_GT(t.remaining_ms(), left) << "a new interval must start a new count";
  QTest::qWait(50);
  left = t.remaining_ms();
  t.restart();
  EXPECT_GT(t.remaining_ms(), left);
  t.SetEnabled(false);
  t.restart();
  EXPECT_EQ(t.remaining_ms(), -1) << "a disabled timer restarted";
}

TEST(Timer, ZeroOrNegativeIntervalNeverTicks) {
  for (std::int32_t interval : {0, -1000}) {
    gui::Timer t(nullptr, 50, true);
    // The timer is already counting at 50 ms, so the new value has to stop it; 200 ms would have
    // been enough for several ticks.
    t.SetInterval(interval);
    EXPECT_FALSE(t.running());
    EXPECT_EQ(first_tick_after(t, 200), -1);
  }
}

TEST(Timer, DisabledStopsAndEnabledStartsANewCount) {
  gui::Timer t(nullptr, 100, false);
  EXPECT_EQ(first_tick_after(t, 250), -1);
  t.SetEnabled(true);
  EXPECT_GE(first_tick_after(t, 10000), 0);
}

TEST(Timer, AnErrorInTheTickBecomesTheFailureReport) {
  gui::Timer t(nullptr, 10, true);
  int ticks = 0;
  t.OnTimer = [&] {
    ++ticks;
    // Stopped before the throw, or further ticks could come while the box is open and the count of
    // one below would fail.
    t.SetEnabled(false);
    throw base::Error(sj("ﾌｧｲﾙ x.jpg は開けません"));
  };
  SeenBox seen{};
  answer_next_box(seen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.caption.isEmpty(); }, 10000));
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(seen.caption, gui::qstr(gui::Application::Title()));
  // The report adds a full stop to the error's text, which has none of its own.
  EXPECT_EQ(seen.text, QString::fromUtf8("ﾌｧｲﾙ x.jpg は開けません."));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, 1);
}

TEST(Timer, TicksGoOnWhileAHandlerWaitsInANestedLoop) {
  // A box opened by a tick runs a nested loop inside that tick's handler.
  gui::Timer t(nullptr, 10, true);
  QEventLoop nested;
  int ticks = 0, inside = -1;
  // The first tick enters the nested loop and stays there. The second does nothing, and the third
  // ends the loop, so the first handler goes on with ticks at 3.
  t.OnTimer = [&] {
    if (++ticks == 1) {
      QTimer::singleShot(10000, &nested, &QEventLoop::quit);  // only if the ticks stop
      nested.exec();
      // Leaves out the tick that opened the loop: 3 - 1 = 2.
      inside = ticks - 1;
      t.SetEnabled(false);
    } else if (ticks == 3) {
      nested.quit();
    }
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return inside >= 0; }, 15000));
  EXPECT_EQ(inside, 2);
}
