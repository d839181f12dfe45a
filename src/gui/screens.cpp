/*
 * Decides where windows go on one or more screens. The placing rules (reachable_place,
 * place_inside, held_inside) are plain arithmetic on rectangles, while bring_within_reach,
 * work_area_at and center_on_owner_screen feed in or consult the screens Qt lists. Rectangles are
 * in Qt's global desktop coordinates, where a screen may start at a negative position. Products
 * and squared distances are taken in 64 bits so that far-off positions don't overflow.
 */
#include "gui/screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace gui {

namespace {

// The screen that shows the largest part of window; empty when it lies on none.
QRect screen_showing(const QRect& window, const QList<QRect>& screens) {
  QRect best;
  qint64 best_area = 0;
  for (const QRect& s : screens) {
    const QRect seen = window & s;
    const qint64 area = qint64{seen.width()} * seen.height();
    // The strict comparison leaves a tie with the screen listed first.
    if (!seen.isEmpty() && area > best_area) {
      best_area = area;
      best = s;
    }
  }
  return best;
}

}  // namespace

QPoint reachable_place(const QRect& window, const QList<QRect>& screens) {
  // A window smaller than kReachable needs to show only its own full size on that side.
  const int need_w = std::min(kReachable, window.width()), need_h = std::min(kReachable, window.height());
  for (const QRect& s : screens) {
    const QRect seen = window & s;
    // One screen must show enough by itself; parts on two screens are not added up.
    if (!seen.isEmpty() && seen.width() >= need_w && seen.height() >= need_h) return window.topLeft();
  }
  QPoint best = window.topLeft();
  qint64 best_distance = std::numeric_limits<qint64>::max();
  // The nearest allowed place wins. If need_w is 50 and a screen spans 0 to 1000, a window at x
  // 1200 goes to 950. Without a usable screen the window keeps its place.
  for (const QRect& s : screens) {
    if (s.isEmpty()) continue;
    // The top-left need_w x need_h part inside s; a screen smaller than that gets its top-left.
    const int x = std::clamp(window.x(), s.x(), std::max(s.x(), s.x() + s.width() - need_w));
    const int y = std::clamp(window.y(), s.y(), std::max(s.y(), s.y() + s.height() - need_h));
    const qint64 dx = qint64{x} - window.x(), dy = qint64{y} - window.y();
    const qint64 distance = dx * dx + dy * dy;
    if (distance < best_distance) {
      best_distance = distance;
      best = QPoint(x, y);
    }
  }
  return best;
}

bool bring_within_reach(QWidget* w) {
  QList<QRect> screens;
  for (const QScreen* s : QGuiApplication::screens()) screens.append(s->geometry());
  const QPoint place = reachable_place(w->frameGeometry(), screens);
  if (place == w->frameGeometry().topLeft()) return false;
  w->move(place);
  return true;
}

// The connections and the delayed call are tied to context, so nothing runs after it is destroyed.
// Several signals in a row each cause their own call of changed.
void on_screens_changed(QObject* context, const std::function<void()>& changed) {
  // A screen being removed is still listed while its signal runs: look once the event loop is back.
  auto later = [context, changed] { QTimer::singleShot(0, context, [changed] { changed(); }); };
  auto watch = [context, later](QScreen* s) { QObject::connect(s, &QScreen::geometryChanged, context, later); };
  for (QScreen* s : QGuiApplication::screens()) watch(s);
  // A screen added later needs its own geometry watch, as the loop above covers only those present
  // now.
  QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context, [watch, later](QScreen* s) {
    watch(s);
    later();
  });
  QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, context, later);
}

QRect work_area_at(const QPoint& p) {
  const QScreen* best = nullptr;
  qint64 best_distance = std::numeric_limits<qint64>::max();
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    // Zero when p lies within the screen's span, else the distance to the nearer edge.
    // QRect::right() is the last pixel inside, so a point on it counts as within.
    const qint64 dx = std::max({qint64{g.left()} - p.x(), qint64{0}, qint64{p.x()} - g.right()});
    const qint64 dy = std::max({qint64{g.top()} - p.y(), qint64{0}, qint64{p.y()} - g.bottom()});
    if (dx * dx + dy * dy < best_distance) {
      best_distance = dx * dx + dy * dy;
      best = s;
    }
  }
  return best ? best->availableGeometry() : QRect();
}

// Each axis is settled alone. In an area from 0 to 1000, a window 300 long at 900 moves to 700;
// one 1200 long starts at 0, so its top or left edge stays in view.
QPoint place_inside(const QRect& window, const QRect& area) {
  if (area.isEmpty()) return window.topLeft();
  auto inside = [](int at, int length, int start, int room) {
    return length >= room ? start : std::clamp(at, start, start + room - length);
  };
  return {inside(window.x(), window.width(), area.x(), area.width()),
          inside(window.y(), window.height(), area.y(), area.height())};
}

// An axis counts as held when the window stood where it was asked to be and was then moved so that
// less of it sticks out. With an area of 0 to 1000 and a length of 300, a move from the asked 900
// to 700 cuts the excess from 200 to 0 and counts; a move that leaves the excess equal does not.
Directions held_inside(const QPoint& asked, const QPoint& from, const QRect& moved, const QRect& area) {
  // How far a window at `at`, `length` long, reaches beyond [start, start + room) on either side.
  auto beyond = [](qint64 at, qint64 length, qint64 start, qint64 room) {
    return std::max(qint64{0}, start - at) + std::max(qint64{0}, at + length - (start + room));
  };
  auto held = [&](int asked_at, int from_at, int to_at, int length, int start, int room) {
    return !area.isEmpty() && from_at == asked_at && to_at != from_at &&
           beyond(to_at, length, start, room) < beyond(from_at, length, start, room);
  };
  return {held(asked.x(), from.x(), moved.x(), moved.width(), area.x(), area.width()),
          held(asked.y(), from.y(), moved.y(), moved.height(), area.y(), area.height())};
}

void center_on_owner_screen(QWidget* w) {
  // Climbs to the topmost ancestor, because a child widget's geometry is relative to its parent
  // and not to the desktop.
  const QWidget* owner = w->parentWidget();
  while (owner && owner->parentWidget()) owner = owner->parentWidget();
  QRect area;
  if (owner) {
    QList<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens()) screens.append(s->geometry());
    area = screen_showing(owner->frameGeometry(), screens);
  }
  // Without an owner, or with one that lies on no screen, the primary screen is used.
  if (area.isEmpty()) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return;
    area = primary->geometry();
  }
  // A window larger than the screen overhangs equally on both sides: 2000 wide on 1920 starts at
  // -40.
  w->move(area.x() + (area.width() - w->width()) / 2, area.y() + (area.height() - w->height()) / 2);
}

}  // namespace gui
