// Keeping a window within reach when its stored place or the screens around it change.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <functional>

class QObject;
class QWidget;

namespace gui {

// How much of a window must show on one screen: 48 x 48 pixels, or the whole of a smaller side.
inline constexpr int kReachable = 48;

// The window's new top-left: unchanged while at least kReachable x kReachable of it (each side
// capped at the window's own) lies on one screen, else the nearest place at which that much of its
// top-left corner lies on some screen. Unchanged when there are no screens.
QPoint reachable_place(const QRect& window, const QList<QRect>& screens);

// Moves w to its reachable place among the current screens; true when it moved.
bool bring_within_reach(QWidget* w);

// The work area (the screen less its panels) of the screen that holds p, else of the screen
// nearest to p; empty when there is no screen.
QRect work_area_at(const QPoint& p);

// The top-left nearest to window's that puts it inside area; a side longer than the area's
// starts where the area starts.
QPoint place_inside(const QRect& window, const QRect& area);

// The directions in which a move the window manager made on its own, of a window from `from` to
// `moved`, is the manager keeping the window inside the work area rather than the user moving it:
// the window was still where the program put it (`asked`) and now reaches less beyond the area.
// Managers do so to a window that grows past the area's edge or is larger than the area.
struct Directions {
  bool x = false, y = false;
};
Directions held_inside(const QPoint& asked, const QPoint& from, const QRect& moved, const QRect& area);

// Moves w to the middle of the screen that shows the window at the top of its owners (the picture
// window), or of the primary screen when it has no owner or its owner lies on no screen.
void center_on_owner_screen(QWidget* w);

// Calls changed, once the screen list has settled, whenever a screen is added or removed or
// changes its geometry, for as long as context lives.
void on_screens_changed(QObject* context, const std::function<void()>& changed);

}  // namespace gui
