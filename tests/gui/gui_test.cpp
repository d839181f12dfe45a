/*
 * Checks timers, message boxes, labels and the application object against a running Qt event loop.
 * Timers tick only while events are handled, so the tests wait with QTest::qWait. A box or a modal
 * run blocks its caller in a loop of its own, so whatever is to end it is queued beforehand. The
 * Application tests share one instance, and an end request left on it would reach the tests after
 * them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "base/cp932.h"
#include "base/error.h"
#include "gui/application.h"
#include "gui/label.h"
#include "gui/message_box.h"
#include "gui/text.h"
#include "gui/timer.h"

using base::sj;

namespace {

// Milliseconds from now until t first ticks, or -1 within limit_ms.
int first_tick_after(gui::Timer& t, int limit_ms, const std::function<void()>& after_start = {}) {
  QElapsedTimer clock;
  clock.start();
  int at = -1;
  t.OnTimer = [&] {
    if (at < 0) at = static_cast<int>(clock.elapsed());
  };
  // Runs with the clock started and the handler in place, so the time returned counts from just
  // before the change under test.
  if (after_start) after_start();
  while (at < 0 && clock.elapsed() < limit_ms) QTest::qWait(5);
  return at;
}

struct SeenBox {
  QString caption, text;
  QMessageBox::Icon icon;
  int buttons;
};

// Answers the next box the program opens, remembering what it showed.
void answer_next_box(SeenBox& seen, int delay_ms = 20) {
  // Must be called before the box opens: the shot fires inside the box's own loop. If no message
  // box is the active modal widget by then, seen keeps its old values.
  QTimer::singleShot(delay_ms, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())};
    box->done(QMessageBox::Ok);
  });
}

}  // namespace

TEST(Timer, SameValueKeepsTheCountNewValueRestartsIt) {
  gui::Timer t(nullptr, 300, true);
  QTest::qWait(200);
  // About 200 of the 300 ms are gone, so a kept count ticks after about 100 ms and a restarted one
  // after about 300; the limit of 250 tells them apart.
  int at = first_tick_after(t, 1000, [&] {
    t.SetInterval(300);
    t.SetEnabled(true);
  });
  EXPECT_GE(at, 0);
  EXPECT_LT(at, 250) << "an unchanged interval restarted the count";

  QTest::qWait(200);
  // Again about 100 ms are left of the old count, while a new one takes 301; 280 leaves some slack
  // for timing.
  at = first_tick_after(t, 1000, [&] { t.SetInterval(301); });
  EXPECT_GE(at, 280) << "a new interval must start a new count";
}

TEST(Timer, ZeroOrNegativeIntervalNeverTicks) {
  for (std::int32_t interval : {0, -1000}) {
    // Starts out running at 50 ms, so the new interval has to stop a live count; the 200 ms wait
    // would otherwise see several ticks.
    gui::Timer t(nullptr, 50, true);
    t.SetInterval(interval);
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(first_tick_after(t, 200), -1);
  }
}

TEST(Timer, DisabledStopsAndEnabledStartsANewCount) {
  gui::Timer t(nullptr, 100, false);
  EXPECT_EQ(first_tick_after(t, 250), -1);
  t.SetEnabled(true);
  EXPECT_GE(first_tick_after(t, 500), 0);
}

TEST(Timer, AnErrorInTheTickBecomesTheFailureReport) {
  gui::Timer t(nullptr, 10, true);
  int ticks = 0;
  t.OnTimer = [&] {
    ++ticks;
    // Stops the timer before throwing, since the report's box runs an event loop in which further
    // ticks would raise the count.
    t.SetEnabled(false);
    throw base::Error(sj("ﾌｧｲﾙ x.jpg は開けません"));
  };
  SeenBox seen{};
  answer_next_box(seen, 100);
  QTest::qWait(300);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(seen.caption, gui::qstr(gui::Application::title()));
  // The failure report adds a full stop to the error's text, which warning_box does not.
  EXPECT_EQ(seen.text, QString::fromUtf8("ﾌｧｲﾙ x.jpg は開けません."));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, 1);
}

TEST(MessageBox, WarningAndErrorKinds) {
  SeenBox seen{};
  answer_next_box(seen);
  gui::warning_box(sj("読み込む画像がありません。"));
  EXPECT_EQ(seen.caption, QString::fromUtf8("警告"));
  EXPECT_EQ(seen.text, QString::fromUtf8("読み込む画像がありません。"));  // no full stop added
  EXPECT_EQ(seen.icon, QMessageBox::Warning);

  answer_next_box(seen);
  gui::error_box(sj("ﾌﾟﾛｸﾞﾗﾑを起動できません。"));
  EXPECT_EQ(seen.caption, QString::fromUtf8("ｴﾗｰ"));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

TEST(MessageBox, ARepeatIsHeldBackWhileItsBoxIsOpen) {
  // Two timers failing alike: the second keeps ticking inside the first one's box.
  gui::Timer first(nullptr, 10, true), second(nullptr, 20, true);
  int attempts = 0, most_open = 0;
  auto fail = [&] {
    ++attempts;
    gui::warning_box(sj("読み込む画像がありません。"));
  };
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] { most_open = std::max(most_open, gui::open_box_count()); });
  watch.start(5);
  first.OnTimer = fail;
  second.OnTimer = fail;
  // Fires inside the open box's loop. The timers are stopped before the boxes close, or the next
  // tick would open another.
  QTimer::singleShot(300, [&] {
    first.SetEnabled(false);
    second.SetEnabled(false);
    gui::close_all_boxes();
  });
  QTest::qWait(400);
  EXPECT_GT(attempts, 3);
  EXPECT_EQ(most_open, 1);
  EXPECT_EQ(gui::open_box_count(), 0);
}

TEST(Label, MnemonicRule) {
  // A single ampersand underlines the character after it, a doubled one stands for itself, and one
  // at the end is dropped. Characters special to HTML are escaped, so "a&&b" shows one ampersand,
  // written as its entity.
  struct Case {
    std::string caption;
    QString html;
  } cases[] = {
      {"a&bc", QStringLiteral("a<u>b</u>c")},
      {"a&&b", QStringLiteral("a&amp;b")},
      {"x&", QStringLiteral("x")},
      {"<i>", QStringLiteral("&lt;i&gt;")},
      {sj("残り&日"), QString::fromUtf8("残り<u>日</u>")},
  };
  for (const auto& c : cases) {
    const QString rich = gui::Label::RichText(c.caption);
    EXPECT_TRUE(rich.contains(c.html)) << rich.toStdString();
  }
}

TEST(Label, SizesItselfToItsText) {
  QWidget parent;
  gui::Label label(&parent);
  label.SetCaption("x");
  const int narrow = label.width();
  label.SetCaption(std::string(30, 'x'));
  // Thirty characters against one: the factor of 10 leaves room for a fixed margin in both widths.
  EXPECT_GT(label.width(), narrow * 10);
}

TEST(Application, EndRequestEndsAModalRunAndStaysSeen) {
  auto& app = gui::Application::instance();
  QWidget w;
  QTimer::singleShot(50, [&] { app.terminate(); });
  EXPECT_EQ(app.run_modal(&w), gui::mrCancel);
  EXPECT_FALSE(w.isVisible());
  QElapsedTimer clock;
  clock.start();
  // Nothing is queued to end this run, so only the request remembered from the first one can.
  EXPECT_EQ(app.run_modal(&w), gui::mrCancel);
  EXPECT_LT(clock.elapsed(), 1000);
  app.clear_end_request();
}

TEST(Application, ClosingTheWindowEndsItsModalRun) {
  auto& app = gui::Application::instance();
  QWidget w;
  QTimer::singleShot(50, [&] { w.close(); });
  // A plain close gives mrNone, which tells it from the mrCancel of an end request.
  EXPECT_EQ(app.run_modal(&w), gui::mrNone);
  EXPECT_FALSE(app.terminated());
}

TEST(Application, ASecondStartReachesTheRunningInstance) {
  auto& app = gui::Application::instance();
  int asked = 0;
  auto c = QObject::connect(&app, &gui::Application::activation_requested, [&] { ++asked; });
  // The test process plays both parts: it calls under its own title, and the wait lets its event
  // loop receive the request.
  EXPECT_TRUE(gui::Application::activate_running_instance(gui::Application::title()));
  QTest::qWait(100);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(gui::Application::activate_running_instance(sj("nobody listens here")));
  QObject::disconnect(c);
}

TEST(Application, SigtermIsHandledOnTheEventLoop) {
  auto& app = gui::Application::instance();
  int ended = 0;
  auto c = QObject::connect(&app, &gui::Application::session_ends, [&] { ++ended; });
  raise(SIGTERM);
  // raise returns only after the signal handler has run, so a count still at 0 shows that the
  // handler left the work to the event loop.
  EXPECT_EQ(ended, 0);  // not inside the signal handler
  QTest::qWait(100);
  EXPECT_EQ(ended, 1);
  QObject::disconnect(c);
  app.clear_end_request();
}
