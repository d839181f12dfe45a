// TImageForm: the picture window, the one window the user sees. Borderless, exactly
// the picture's size, with the message label over the picture.
#pragma once

#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class TMainForm;

namespace gui {
class DesktopLayer;
class Label;
class PictureControl;
class Timer;
}  // namespace gui

#include "gui/picture_control.h"
#include "gui/screens.h"
#include "picture/picture.h"

class TImageForm : public QWidget {
  Q_OBJECT

 public:
  // The start's first picture, begun before the window exists so that its decoding overlaps
  // the rest of the start: the start's argument taken, the picture chosen (the choice's
  // warnings held for the window to show) and its load begun. The first apply takes it on.
  struct FirstPicture {
    bool begun = false;
    std::vector<std::string> warnings;
    std::exception_ptr choice_failure;
    std::optional<gui::StartedLoad> load;
  };
  static FirstPicture begin_first_picture();

  explicit TImageForm(TMainForm* owner);
  TImageForm(TMainForm* owner, FirstPicture first);
  ~TImageForm() override;

  // Runs the window modally; returns when it is closed or the end request is seen. The window
  // shows once its first picture is ready to paint, its apply fails, or a box opens: never
  // empty or at its design size before the picture.
  int ShowModal();
  // Brings the window to the front (a second start or a drop asked for it).
  void BringToFront();

  // What runs once an apply is over: with nullptr, or with the failure that ended it.
  using ApplyDone = std::function<void(std::exception_ptr failure)>;
  // The apply cycle: choose and load the picture, size the window, keep the message
  // on it, set up the timers and the change command, refresh the message and its font.
  // The picture decodes in a process of its own: a failure to choose or open it raises here,
  // and the steps after the load run once the decoder has read the picture's header. done runs
  // after them; without it, a failure that comes later is raised to the event loop. A new load
  // gives up an apply still waiting for its picture, whose done then never runs.
  void ApplyImage(ApplyDone done = {});
  // The apply cycle for the options dialog, which stays open after a failure: returns once it
  // is over (or given up, or the session ends), raising its failure.
  void apply_and_wait();
  // True while a picture's header is awaited.
  bool loading_picture() const { return static_cast<bool>(picture_done_); }
  // The message for this moment as the label's caption.
  void ApplyLabel();
  void RestorePositions();
  void StorePositions();
  // Moves a window that too little of shows on the screens back within reach, now and whenever
  // the screens change.
  void KeepWithinReach();

  // The view settings, each taking effect at once.
  void view_fit_click(bool on);
  void view_outline_click(bool on);
  void view_desktop_click(bool on);
  void view_formats_click(bool on);
  void view_round_click(bool on);
  void view_subfolders_click(bool on);
  void view_date_taken_click(bool on);
  void view_locked_click(bool on);
  void view_opacity_click(int percent);
  // With fitting on: the work area of the screen the window is on, else no bound.
  picture::Fit fit_bound() const;
  // Loads the shown picture's file again for the current bound and sizes the window to it; a
  // fitted message stays on it.
  void refit();

  // Event handlers.
  void TimerTimer();
  void ApplyLTimerTimer();
  void ApplyITimerTimer();
  void menuOptionClick();
  void menuImageChangeClick();
  void menuPreviousClick();
  void menuExitClick();
  void FormClose();
  void FormDropFiles(const std::string& first_file_cp932);
  void ImageMouseDown(Qt::MouseButton button, int x, int y);
  void ImageMouseMove(int x, int y);
  void ImageMouseUp(Qt::MouseButton button, int x, int y);
  void MessageLabelMouseDown(Qt::MouseButton button, int x, int y);
  void MessageLabelMouseMove(int x, int y);
  void MessageLabelMouseUp(Qt::MouseButton button, int x, int y);
  void ImageProgress(picture::Stage stage, std::uint8_t percent_done);

  // Controls.
  gui::PictureControl* Image = nullptr;
  gui::Label* MessageLabel = nullptr;
  gui::Label* DateLabel = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* menuOption = nullptr;
  QAction* menuImageChange = nullptr;
  QAction* menuPrevious = nullptr;
  QMenu* view_menu = nullptr;
  QAction* view_fit = nullptr;
  QAction* view_outline = nullptr;
  QAction* view_desktop = nullptr;
  QAction* view_formats = nullptr;
  QAction* view_round = nullptr;
  QAction* view_subfolders = nullptr;
  QAction* view_date_taken = nullptr;
  QAction* view_locked = nullptr;
  QMenu* view_opacity = nullptr;  // its radio items, 100 % first
  QAction* menuNone1 = nullptr;
  QAction* menuExit = nullptr;
  gui::Timer* Timer = nullptr;
  gui::Timer* ApplyLTimer = nullptr;
  gui::Timer* ApplyITimer = nullptr;

  // How many pictures shown before the current one the picture before (前の画像) goes back to.
  static constexpr std::size_t kHistory = 50;
  // The pictures shown, oldest first, and the place of the one shown.
  const std::vector<std::string>& history() const { return history_; }
  std::size_t history_place() const { return history_at_; }

  // The interval of the picture change in milliseconds for a setting in seconds:
  // a value of 0 or less never ticks, one beyond 2147483 s is held at that.
  static std::int32_t ChangeIntervalMs(std::int32_t seconds);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // The picture the program was started with, when it names one.
  static void take_start_argument();
  // Shows the window the modal run waits to show.
  void show_at_start();
  void PopupAt(const QPoint& global);
  // The pop-up menu from the keyboard: where the message is, or the nearest point of the window
  // that shows on a screen.
  void popup_at_message();
  // A move the window manager made on its own: the user's, which the stored place follows, or
  // the manager holding the window inside the work area, which leaves the stored place alone.
  void window_manager_moved(const QPoint& from);
  // Where the program holds the window to be: where it put it, in the directions in which the
  // window manager holds it elsewhere, else where it is.
  QPoint held_place() const;
  // The window takes the picture's size; a label at or beyond its right or bottom edge moves in.
  void size_to_picture();
  // The apply cycle after the picture: the change command, the timers, the message and its font.
  void apply_settings();
  // With fitting on, the picture's size is no longer the user's choice: the whole message
  // stays inside the picture, placed from its stored place, which stays as it is.
  void keep_message_inside();
  // Where a fitted window is placed from, and whose screen's work area bounds it.
  QPoint fit_anchor() const;
  // The apply cycle for one file, without a choice (ApplyImage after its choice).
  void apply_file(const std::string& path, ApplyDone done);
  // The next picture: forward through the pictures shown, once at the end a new one (ApplyImage).
  void change_picture(ApplyDone done);
  // Shows the history's picture at place i; one that no longer loads is taken out of the history
  // and passed over, further by step (-1 back, +1 forward; forward past the end draws anew).
  void show_from_history(std::size_t i, int step, const ApplyDone& done);
  // A picture's header came: it is the shown one, in the history.
  void remember_shown(const std::string& path);
  // With the view setting on, the day the shown photo was taken in its bottom-right corner, in
  // the message's font and colour; nothing for a picture without one.
  void show_date_taken();
  // What the change command and the picture before do once their picture shows.
  ApplyDone after_change_command();
  // The change command and the picture before, enabled when they have somewhere to go.
  void update_change_commands();
  // Starts loading the picture into Image, shrunk to the bound of the moment when fitting is
  // on; done runs when the load is over.
  void load_picture(const std::string& path, ApplyDone done);
  // The load started by load_picture is over.
  void picture_loaded(const std::exception_ptr& failure);

  FirstPicture first_;
  bool show_pending_ = false;
  bool place_unsure_ = false;  // a place was reported before the window showed
  std::vector<std::string> history_;
  std::size_t history_at_ = 0;
  std::optional<std::size_t> next_from_history_;     // the history's place the next load shows
  std::optional<std::size_t> loading_from_history_;  // the one the load on its way shows
  std::string loading_path_;        // the file of a load waiting for its picture's header
  picture::Fit loading_bound_;      // and its bound
  ApplyDone picture_done_;          // what runs when it is over; set while it waits
  bool watching_screens_ = false;
  bool change_held_ = false;  // an automatic change came while a box was open
  gui::DesktopLayer* desktop_ = nullptr;
  picture::Fit fitted_to_;  // the bound the shown picture was loaded for
  QPoint asked_;            // where the program last put the window
  QPoint shown_at_;         // where the window was at the last move the program made or judged
  gui::Directions held_;    // where the window manager holds the window away from asked_
  // The program's last places for the window, oldest first.
  std::vector<QPoint> asked_places_;
};

extern TImageForm* ImageForm;

// The drag state shared by the window and the message drags.
extern bool ImageDragging;
extern bool LabelDragging;
extern std::int32_t GrabX;
extern std::int32_t GrabY;

// The dropped name as the system reads it: CP932, at most 255 bytes.
std::string DroppedFileName(const QString& local_path);
