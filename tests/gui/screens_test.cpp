/*
 * Tests where windows are put when screens are too small, change or vanish. The first tests feed
 * plain rectangles to the placing functions, and held_inside is checked the same way. The others
 * set up several screens on the offscreen platform, move real windows and dialogs over them, and
 * skip themselves where that platform is not available. The two full-size screens declared at the
 * top are shared by these tests, and the expected numbers follow from their edges.
 */
#include "gui/screens.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "base/cp932.h"
#include "gui/dialog.h"
#include "support/offscreen_screens.h"

namespace {

// The window is given as x, y, width and height; expected is its top left corner after placing.
struct Case {
  const char* name;
  QRect window;
  QList<QRect> screens;
  QPoint expected;
};

const QRect kFullHd(0, 0, 1920, 1080);
// Its top lies 56 pixels below that of the main screen, which leaves a gap above it, and both end
// at 1080.
const QRect kLeftOfIt(-1280, 56, 1280, 1024);

TEST(ReachablePlace, MovesOnlyWhatTooLittleShowsOf) {
  // A window counts as reachable when one screen shows 48 pixels of it in each direction, or its
  // whole side where that is shorter. Beyond the right or bottom edge it comes back just that far:
  // 1920 - 48 = 1872 and 1080 - 48 = 1032. Before the left or top edge it goes to the screen's
  // start instead. Parts on two screens do not add up: at (-20, 1040) the main screen shows 300 x
  // 40 and the lower one 20 x 200, so the window moves.
  const Case cases[] = {
      {"far_beyond", {5000, 5000, 320, 240}, {kFullHd}, {1872, 1032}},
      {"far_before", {-5000, -300, 320, 240}, {kFullHd}, {0, 0}},
      {"inside", {100, 100, 320, 240}, {kFullHd}, {100, 100}},
      {"48_showing_at_the_bottom_right", {1872, 1032, 320, 240}, {kFullHd}, {1872, 1032}},
      {"47_showing", {1873, 1000, 320, 240}, {kFullHd}, {1872, 1000}},
      {"mostly_off_to_the_left_but_48_showing", {-272, 10, 320, 240}, {kFullHd}, {-272, 10}},
      {"top_left_off_with_too_little_showing", {-300, -230, 320, 240}, {kFullHd}, {0, 0}},
      {"small_window_wholly_seen", {1900, 1060, 20, 20}, {kFullHd}, {1900, 1060}},
      {"small_window_partly_seen", {1910, 1060, 20, 30}, {kFullHd}, {1900, 1050}},
      {"second_screen_holds_it", {-1000, 500, 320, 240}, {kFullHd, kLeftOfIt}, {-1000, 500}},
      {"nearest_screen_is_the_second", {-1000, 2000, 320, 240}, {kFullHd, kLeftOfIt}, {-1000, 1032}},
      {"in_the_gap_above_the_second", {-600, -200, 320, 240}, {kFullHd, kLeftOfIt}, {-600, 56}},
      {"48_showing_on_the_second", {-600, -136, 320, 240}, {kFullHd, kLeftOfIt}, {-600, -136}},
      {"across_two_screens_too_little_on_each", {-20, 1040, 320, 240}, {kFullHd, {-1280, 1080, 1280, 1024}}, {0, 1032}},
      {"no_screens", {5000, 5000, 320, 240}, {}, {5000, 5000}},
  };
  for (const Case& c : cases) EXPECT_EQ(gui::reachable_place(c.window, c.screens), c.expected) << c.name;
}

TEST(PlaceInside, ShiftsTheLeastAndStartsLongSidesAtTheAreasStart) {
  const QRect area(0, 30, 1920, 1050);  // a panel along the top
  // A window that fits is shifted until its far edges meet the area's: 1920 - 320 = 1600 across
  // and 30 + 1050 - 240 = 840 down. A side longer than the area starts at the area's start, while
  // the other side is placed on its own, so the one that is 30000 wide keeps its y of 500.
  const Case cases[] = {
      {"inside", {100, 100, 320, 240}, {}, {100, 100}},
      {"under_the_panel", {100, 0, 320, 240}, {}, {100, 30}},
      {"beyond_the_bottom_right", {1800, 1000, 320, 240}, {}, {1600, 840}},
      {"exactly_the_area", {-5, 0, 1920, 1050}, {}, {0, 30}},
      {"wider_than_the_area", {500, 500, 30000, 1}, {}, {0, 500}},
  };
  for (const Case& c : cases) EXPECT_EQ(gui::place_inside(c.window, area), c.expected) << c.name;
  // An empty area gives nothing to fit into, and the place comes back unchanged.
  EXPECT_EQ(gui::place_inside({7, 8, 10, 10}, QRect()), QPoint(7, 8));
}

// The screens of the offscreen platform change under a window: it is brought back when a screen
// goes or shrinks, and left where it is while enough of it shows.
TEST(ReachablePlace, FollowsScreensAddedRemovedAndResized) {
  testing_support::OffscreenScreens screens;
  if (!screens.available()) GTEST_SKIP() << "the platform's screens cannot be set";
  screens.Set({{"main", kFullHd}, {"right", {1920, 0, 1280, 1024}}});
  // Without a frame, pos() and the geometry name the same point, so exact places can be compared.
  QWidget w(nullptr, Qt::Window | Qt::FramelessWindowHint);
  w.setGeometry(2500, 600, 320, 240);
  w.show();
  int calls = 0;
  gui::on_screens_changed(&w, [&] {
    ++calls;
    gui::bring_within_reach(&w);
  });
  // The count runs on through the whole test, and a change may call back more than once, so this
  // waits for at least the given total. It gives up after 100 turns of the event loop instead of
  // hanging.
  auto settle = [&](int expected_calls) {
    for (int i = 0; i < 100 && calls < expected_calls; ++i) QCoreApplication::processEvents();
  };

  screens.Set({{"main", kFullHd}, {"right", {1920, 0, 1280, 1024}}, {"left", kLeftOfIt}});
  settle(1);
  EXPECT_EQ(w.pos(), QPoint(2500, 600)) << "a screen added";

  // The main screen is now the nearest: x becomes 1920 - 48 = 1872, while y stays at 600 because
  // enough shows in that direction.
  screens.Set({{"main", kFullHd}, {"left", kLeftOfIt}});
  settle(2);
  EXPECT_EQ(w.pos(), QPoint(1872, 600)) << "the screen it was on removed";

  // Again only x has to move, to 1280 - 48 = 1232; below y = 600 the smaller screen still shows
  // 120 pixels.
  screens.Set({{"main", {0, 0, 1280, 720}}, {"left", kLeftOfIt}});
  settle(3);
  EXPECT_EQ(w.pos(), QPoint(1232, 600)) << "the screen it was on made smaller";
  EXPECT_GE(calls, 3);

  EXPECT_EQ(gui::work_area_at({100, 100}), QRect(0, 0, 1280, 720));
  EXPECT_EQ(gui::work_area_at({-2000, 100}), kLeftOfIt) << "nearest screen";
}

// The window manager moves a window on its own: to keep it inside the work area (the stored place
// stays) or because the user moved it (the stored place follows).
TEST(HeldInside, TellsTheManagersHoldFromTheUsersMove) {
  const QRect area(0, 30, 1280, 994);  // a panel along the top
  // asked is the stored place, from is where the window stood before the move and moved is its
  // geometry after it. x and y tell, each direction by itself, whether the move must count as the
  // manager's hold. The window grown past the right edge is one: asked at 1000 with a width of
  // 400, it is pushed to 1280 - 400 = 880. Where from already differs from asked, the manager has
  // held the window before, and the next move is the user's.
  struct Held {
    const char* name;
    QPoint asked, from;
    QRect moved;
    bool x, y;
  } cases[] = {
      {"wider_than_the_area_pushed_to_its_start", {100, 80}, {100, 80}, {0, 80, 2000, 300}, true, false},
      {"larger_both_ways_pushed_into_the_corner", {100, 80}, {100, 80}, {0, 30, 2000, 1500}, true, true},
      {"grown_past_the_right_edge_pushed_back", {1000, 80}, {1000, 80}, {880, 80, 400, 300}, true, false},
      {"under_the_panel_pushed_down", {100, 0}, {100, 0}, {100, 30, 300, 200}, false, true},
      {"mostly_beyond_kept_partly_on", {1200, 80}, {1200, 80}, {1080, 80, 2000, 300}, true, false},
      {"user_moves_it_inside_the_area", {100, 80}, {100, 80}, {300, 200, 300, 200}, false, false},
      {"user_moves_it_partly_beyond", {100, 80}, {100, 80}, {1100, 80, 300, 200}, false, false},
      {"user_moves_it_after_the_manager_held_it", {100, 80}, {0, 80}, {-300, 80, 2000, 300}, false, false},
      {"user_moves_it_back_inward_after_the_manager", {1000, 80}, {880, 80}, {700, 80, 400, 300}, false, false},
      {"user_moves_a_large_one_along_the_area", {-500, 80}, {-500, 80}, {-200, 80, 2000, 300}, false, false},
  };
  for (const Held& c : cases) {
    const gui::Directions held = gui::held_inside(c.asked, c.from, c.moved, area);
    EXPECT_EQ(held.x, c.x) << c.name;
    EXPECT_EQ(held.y, c.y) << c.name;
  }
  // The same move as in the first case, but without an area it cannot be a hold.
  const gui::Directions without_screens = gui::held_inside({100, 80}, {100, 80}, {0, 80, 2000, 300}, QRect());
  EXPECT_FALSE(without_screens.x || without_screens.y);
}

// Dialogs come up in the middle of the screen that shows their owners' top window (the picture
// window), however deep the chain of owners; else in the middle of the primary screen.
TEST(CenterOnOwnerScreen, FollowsThePictureWindowsScreen) {
  testing_support::OffscreenScreens screens;
  if (!screens.available()) GTEST_SKIP() << "the platform's screens cannot be set";
  const QRect main = kFullHd, right(1920, 0, 1280, 1024);
  screens.Set({{"main", main}, {"right", right}, {"left", kLeftOfIt}});
  // Asked of Qt, since the test does not settle which of the three screens becomes the primary
  // one.
  const QRect primary = QGuiApplication::primaryScreen()->geometry();
  struct Placed {
    const char* name;
    QRect owner;  // empty: no owner
    QRect screen;
  } cases[] = {
      {"on_the_primary", {100, 100, 320, 240}, main},
      {"on_the_right", {2500, 600, 320, 240}, right},
      {"on_the_left", {-1000, 500, 320, 240}, kLeftOfIt},
      {"mostly_on_the_right", {1800, 100, 320, 240}, right},
      {"mostly_on_the_primary", {1700, 100, 320, 240}, main},
      {"on_no_screen", {5000, 5000, 320, 240}, primary},
      {"no_owner", {}, primary},
  };
  // The larger share decides between two screens: at x = 1800 the owner has 120 pixels on the main
  // screen and 200 on the right one, at x = 1700 it has 220 and 100.
  for (const Placed& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
    owner.setGeometry(c.owner);
    // The owner is never shown, so its geometry alone has to tell the screen.
    gui::Dialog dialog(c.owner.isEmpty() ? nullptr : &owner, base::sj("設定"), 200, 100);
    // Owned by the first dialog and not by the window, so the search has to climb two steps.
    gui::Dialog inner(&dialog, base::sj("情報"), 100, 50);
    for (gui::Dialog* d : {&dialog, &inner}) {
      d->show();
      // Placed by its client size: a frame of a few pixels shifts it that much.
      const QPoint off = d->geometry().center() - c.screen.center();
      EXPECT_LE(std::max(std::abs(off.x()), std::abs(off.y())), 3) << off.x() << "," << off.y();
      d->hide();
    }
  }
}

}  // namespace
