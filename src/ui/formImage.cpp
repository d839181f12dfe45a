#include "ui/formImage.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWindow>
#include <QCoreApplication>
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/cp932.h"
#include "core/countdown.h"
#include "core/unitCommon.h"
#include "core/warnings.h"
#include "gui/application.h"
#include "gui/busy.h"
#include "gui/date_picker.h"
#include "gui/desktop_layer.h"
#include "gui/font.h"
#include "gui/label.h"
#include "gui/message_box.h"
#include "gui/picture_control.h"
#include "gui/screens.h"
#include "gui/text.h"
#include "gui/timer.h"
#include "picture/picture.h"
#include "platform/paths.h"
#include "settings/formMain.h"
#include "ui/formProgress.h"
#include "ui/formTool.h"

using base::sj;
using gui::qstr;

TImageForm* ImageForm = nullptr;
bool ImageDragging = false;
bool LabelDragging = false;
std::int32_t GrabX = 0;
std::int32_t GrabY = 0;

namespace {

// With fitting on, the work area of the screen nearest the anchor; without any screen the last
// bound holds: a fitted picture never turns full size unasked.
picture::Fit bound_at(const QPoint& anchor, const picture::Fit& last) {
  if (!MainForm->view.fit) return {};
  const QRect area = gui::work_area_at(anchor);
  if (area.isEmpty()) return last;
  return {area.width(), area.height()};
}

}  // namespace

TImageForm::FirstPicture TImageForm::begin_first_picture() {
  FirstPicture first;
  first.begun = true;
  struct Held : WarningSink {
    std::vector<std::string>& into;
    explicit Held(std::vector<std::string>& to) : into(to) {}
    void Warning(const std::string& message) override { into.push_back(message); }
  } held(first.warnings);
  WarningSink* const shown = SetWarningSink(&held);
  try {
    take_start_argument();
    ChooseRandomImage();
  } catch (...) {
    first.choice_failure = std::current_exception();
  }
  SetWarningSink(shown);
  const TMainForm& f = *MainForm;
  if (!first.choice_failure && !f.ImageFileName.empty())
    first.load = gui::PictureControl::begin_load(f.ImageFileName, bound_at({f.Left, f.Top}, {}), f.view.formats);
  return first;
}

TImageForm::TImageForm(TMainForm* owner) : TImageForm(owner, FirstPicture{}) {}

TImageForm::TImageForm(TMainForm*, FirstPicture first)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), first_(std::move(first)) {
  setObjectName(QStringLiteral("ImageForm"));
  // The task bar and the window switcher list the program under this title.
  setWindowTitle(qstr(gui::Application::Title()));
  setFont(gui::to_qfont({TFont::DefaultName(), 9}));  // the window's own font, 12 pixels
  // The background is painted by paintEvent, only where it can be seen.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setGeometry(102, 112, 121, 122);
  asked_ = shown_at_ = pos();

  Image = new gui::PictureControl(this);
  Image->setObjectName(QStringLiteral("Image"));
  Image->setGeometry(0, 0, 105, 105);
  Image->Mouse.OnMouseDown = [this](Qt::MouseButton b, QPoint p) { ImageMouseDown(b, p.x(), p.y()); };
  Image->Mouse.OnMouseMove = [this](QPoint p) { ImageMouseMove(p.x(), p.y()); };
  Image->Mouse.OnMouseUp = [this](Qt::MouseButton b, QPoint p) {
    ImageMouseUp(b, p.x(), p.y());
    if (b == Qt::RightButton) PopupAt(QCursor::pos());
  };
  Image->OnProgress = [this](picture::Stage stage, std::uint8_t percent) { ImageProgress(stage, percent); };
  Image->OnDecodeFailure = [](const std::string& path) { RememberBrokenPicture(path); };
  Image->OnLoaded = [this](const std::exception_ptr& failure) { picture_loaded(failure); };

  MessageLabel = new gui::Label(this);
  MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
  MessageLabel->move(16, 16);
  MessageLabel->SetCaption("MessageLabel");
  MessageLabel->Mouse.OnMouseDown = [this](Qt::MouseButton b, QPoint p) { MessageLabelMouseDown(b, p.x(), p.y()); };
  MessageLabel->Mouse.OnMouseMove = [this](QPoint p) { MessageLabelMouseMove(p.x(), p.y()); };
  MessageLabel->Mouse.OnMouseUp = [this](Qt::MouseButton b, QPoint p) {
    MessageLabelMouseUp(b, p.x(), p.y());
    if (b == Qt::RightButton) PopupAt(QCursor::pos());
  };
  MessageLabel->raise();
  MessageLabel->set_outline(MainForm->view.outline);

  // The day the photo was taken, in the picture's corner; clicks go through to the picture.
  DateLabel = new gui::Label(this);
  DateLabel->setObjectName(QStringLiteral("DateLabel"));
  DateLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  DateLabel->set_outline(MainForm->view.outline);
  DateLabel->hide();

  PopupMenu = new QMenu(this);
  menuOption = PopupMenu->addAction(qstr(sj("ｵﾌﾟｼｮﾝ設定(&O)...")));
  menuImageChange = PopupMenu->addAction(qstr(sj("画像切り替え(&I)")));
  menuImageChange->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  menuImageChange->setShortcutContext(Qt::WindowShortcut);
  addAction(menuImageChange);  // the shortcut works while the window has the focus
  menuPrevious = PopupMenu->addAction(qstr(sj("前の画像(&B)")));
  menuPrevious->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  menuPrevious->setShortcutContext(Qt::WindowShortcut);
  menuPrevious->setEnabled(false);
  addAction(menuPrevious);
  view_menu = PopupMenu->addMenu(qstr(sj("表示(&V)")));
  auto add_view = [this](const char* caption, bool checked, void (TImageForm::*click)(bool)) {
    QAction* a = view_menu->addAction(qstr(sj(caption)));
    a->setCheckable(true);
    a->setChecked(checked);
    connect(a, &QAction::triggered, this, [this, click](bool on) { gui::guarded([&] { (this->*click)(on); }); });
    return a;
  };
  view_fit = add_view("画面に収める(&F)", MainForm->view.fit, &TImageForm::view_fit_click);
  view_outline = add_view("文字を縁取る(&O)", MainForm->view.outline, &TImageForm::view_outline_click);
  view_desktop = add_view("デスクトップに置く(&D)", MainForm->view.desktop, &TImageForm::view_desktop_click);
  view_formats = add_view("すべての画像形式(&A)", MainForm->view.formats, &TImageForm::view_formats_click);
  view_round = add_view("一巡するまで繰り返さない(&S)", MainForm->view.round, &TImageForm::view_round_click);
  view_subfolders = add_view("サブフォルダーも含める(&U)", MainForm->view.subfolders, &TImageForm::view_subfolders_click);
  view_date_taken = add_view("撮影日を表示する(&T)", MainForm->view.date_taken, &TImageForm::view_date_taken_click);
  view_locked = add_view("位置を固定する(&L)", MainForm->view.locked, &TImageForm::view_locked_click);
  view_opacity = view_menu->addMenu(qstr(sj("不透明度(&P)")));
  auto* opacities = new QActionGroup(view_opacity);
  for (const int percent : kViewOpacities) {
    QAction* a = view_opacity->addAction(QStringLiteral("%1 %").arg(percent));
    a->setCheckable(true);
    a->setChecked(percent == MainForm->view.opacity);
    opacities->addAction(a);
    connect(a, &QAction::triggered, this, [this, percent] { gui::guarded([&] { view_opacity_click(percent); }); });
  }
  setWindowOpacity(MainForm->view.opacity / 100.0);
  menuNone1 = PopupMenu->addSeparator();
  menuExit = PopupMenu->addAction(qstr(sj("終了(&X)")));
  connect(menuOption, &QAction::triggered, this, [this] { gui::guarded([this] { menuOptionClick(); }); });
  connect(menuImageChange, &QAction::triggered, this, [this] { gui::guarded([this] { menuImageChangeClick(); }); });
  connect(menuPrevious, &QAction::triggered, this, [this] { gui::guarded([this] { menuPreviousClick(); }); });
  connect(menuExit, &QAction::triggered, this, [this] { gui::guarded([this] { menuExitClick(); }); });

  // The start-up work waits for the first tick: the modal run has begun by then and the
  // window is on screen, so the boxes it may open have a loop to run in.
  Timer = new gui::Timer(this, 1, true);
  Timer->OnTimer = [this] { TimerTimer(); };
  ApplyLTimer = new gui::Timer(this, 50000, false);
  ApplyLTimer->OnTimer = [this] { ApplyLTimerTimer(); };
  ApplyITimer = new gui::Timer(this, 30000, false);
  ApplyITimer->OnTimer = [this] { ApplyITimerTimer(); };
  // A change held back behind a box goes on one full interval after the last box closes.
  gui::on_last_box_closed(this, [this] {
    if (!change_held_) return;
    change_held_ = false;
    ApplyITimer->restart();
  });
  // A box opens over the window, never alone.
  gui::on_box_opening(this, [this] { show_at_start(); });

  // Window managers read these manners when they take the window on: set before it shows.
  desktop_ = new gui::DesktopLayer(this);
  if (MainForm->view.desktop) desktop_->set(true);
}

TImageForm::~TImageForm() {
  if (ImageForm == this) ImageForm = nullptr;
}

int TImageForm::ShowModal() {
  show_pending_ = true;
  return gui::Application::instance().run_modal(this, false);
}

void TImageForm::show_at_start() {
  if (!std::exchange(show_pending_, false)) return;
  // Placed before it ever showed, the window would still count as on the primary screen, and the
  // dialogs it owns would come up there.
  if (QScreen* at = QGuiApplication::screenAt(geometry().center())) setScreen(at);
  show();
}

void TImageForm::BringToFront() { desktop_->bring_to_front(); }

std::int32_t TImageForm::ChangeIntervalMs(std::int32_t seconds) {
  if (seconds <= 0) return 0;
  return std::min(seconds, 2147483) * 1000;
}

void TImageForm::ApplyImage(ApplyDone done) {
  TMainForm& f = *MainForm;
  if (first_.begun) {
    // The choice was made before the window existed; its warnings show now.
    first_.begun = false;
    for (const std::string& warning : std::exchange(first_.warnings, {})) ShowWarning(warning);
    if (first_.choice_failure) std::rethrow_exception(std::exchange(first_.choice_failure, nullptr));
  } else {
    ChooseRandomImage();
  }
  if (f.ImageFileName.empty()) {
    first_.load.reset();
    show_at_start();
    apply_settings();
    if (done) done(nullptr);
    return;
  }
  apply_file(f.ImageFileName, std::move(done));
}

void TImageForm::apply_file(const std::string& path, ApplyDone done) {
  load_picture(path, [this, path, done = std::move(done)](std::exception_ptr failure) {
    if (failure) {
      RememberBrokenPicture(path);
    } else {
      try {
        size_to_picture();
        apply_settings();
      } catch (...) {
        failure = std::current_exception();
      }
    }
    if (done)
      done(failure);
    else if (failure)
      std::rethrow_exception(failure);
  });
}

void TImageForm::change_picture(ApplyDone done) {
  if (history_at_ + 1 < history_.size())
    show_from_history(history_at_ + 1, +1, done);
  else
    ApplyImage(std::move(done));
}

void TImageForm::show_from_history(std::size_t i, int step, const ApplyDone& done) {
  const std::string path = history_[i];
  const auto passed_over = [this, i, step, done](const std::exception_ptr&) {
    history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < history_at_) --history_at_;
    update_change_commands();
    if (step < 0 && i > 0)
      show_from_history(i - 1, step, done);
    else if (step > 0 && i < history_.size())
      show_from_history(i, step, done);
    else if (step > 0)
      ApplyImage(done);
    else if (done)
      done(nullptr);
  };
  next_from_history_ = i;
  try {
    apply_file(path, [path, passed_over, done](const std::exception_ptr& failure) {
      if (failure) return passed_over(failure);
      MainForm->ImageFileName = path;
      if (done) done(nullptr);
    });
  } catch (...) {
    next_from_history_.reset();
    passed_over(std::current_exception());
  }
}

void TImageForm::remember_shown(const std::string& path) {
  if (const auto at = std::exchange(loading_from_history_, std::nullopt)) {
    history_at_ = *at;
  } else if (history_.empty() || history_[history_at_] != path) {
    // A new picture after going back: the pictures that were ahead are left behind.
    if (!history_.empty()) history_.resize(history_at_ + 1);
    history_.push_back(path);
    if (history_.size() > kHistory + 1) history_.erase(history_.begin());
    history_at_ = history_.size() - 1;
  }
  update_change_commands();
}

void TImageForm::update_change_commands() {
  // After going back, the change command goes forward again, even where it draws nothing.
  menuImageChange->setEnabled(MainForm->RandomImage || history_at_ + 1 < history_.size());
  menuPrevious->setEnabled(history_at_ > 0);
}

void TImageForm::apply_and_wait() {
  struct Outcome {
    bool over = false;
    std::exception_ptr failure;
  };
  const auto outcome = std::make_shared<Outcome>();
  ApplyImage([outcome](std::exception_ptr failure) {
    outcome->over = true;
    outcome->failure = std::move(failure);
  });
  // The header comes within moments; the window goes on painting and ticking meanwhile.
  while (!outcome->over && loading_picture() && !gui::Application::end_of_session_pending() &&
         !gui::Application::session_is_ending())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (outcome->failure) std::rethrow_exception(outcome->failure);
}

void TImageForm::apply_settings() {
  const TMainForm& f = *MainForm;
  update_change_commands();
  ApplyLTimer->SetEnabled(f.RealtimeWatch);
  ApplyITimer->SetEnabled(f.AutoChange);
  ApplyITimer->SetInterval(ChangeIntervalMs(f.AutoChangeInterval));
  ApplyLabel();
  const TFont& font = f.FontOptionLabel.Font;
  for (gui::Label* label : {MessageLabel, DateLabel}) {
    label->SetFont(gui::to_qfont({font.Name(), font.Size, font.Color, font.Style}));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, gui::to_qcolor(font.Color));
    label->setPalette(pal);
  }
  keep_message_inside();
  show_date_taken();
}

void TImageForm::keep_message_inside() {
  if (!MainForm->view.fit || LabelDragging) return;
  const TFontOptionLabel& stored = MainForm->FontOptionLabel;
  MessageLabel->move(std::clamp(stored.Left, 0, std::max(0, width() - MessageLabel->width())),
                     std::clamp(stored.Top, 0, std::max(0, height() - MessageLabel->height())));
}

void TImageForm::size_to_picture() {
  // The size of the label from its last caption and font, before this apply's.
  const int label_w = MessageLabel->width(), label_h = MessageLabel->height();
  // A window the window manager held elsewhere goes back to its place first, and the manager
  // then judges the new size there.
  if (!ImageDragging) {
    move(held_place());
    asked_ = pos();
    held_ = {};
  }
  // Height, then width, each a resize of its own: whatever watches the size sees the
  // same two steps every time.
  resize(width(), Image->height());
  resize(Image->width(), height());
  if (!MainForm->view.fit) {
    if (MessageLabel->y() >= height()) MessageLabel->move(MessageLabel->x(), height() - label_h);
    if (MessageLabel->x() >= width()) MessageLabel->move(width() - label_w, MessageLabel->y());
    return;
  }
  // A fitted picture is seen whole: the window stands inside the work area, as near to its
  // stored place as it can. The stored place stays. (The message follows once it has its
  // caption and font: keep_message_inside.)
  const QPoint anchor = fit_anchor();
  move(gui::place_inside(QRect(anchor, size()), gui::work_area_at(anchor)));
}

QPoint TImageForm::fit_anchor() const {
  // During a drag the window's place now, else its stored place.
  return ImageDragging ? pos() : QPoint(MainForm->Left, MainForm->Top);
}

picture::Fit TImageForm::fit_bound() const { return bound_at(fit_anchor(), fitted_to_); }

void TImageForm::load_picture(const std::string& path, ApplyDone done) {
  const picture::Fit bound = fit_bound();
  const bool any_format = MainForm->view.formats;
  // The start's first load is taken on when it is the one asked for, else given up.
  std::optional<gui::StartedLoad> begun = std::exchange(first_.load, std::nullopt);
  try {
    if (begun && begun->path == path && begun->fit == bound && begun->any_format == any_format)
      Image->LoadFromFile(std::move(*begun));
    else
      Image->LoadFromFile(path, bound, any_format);
  } catch (...) {
    RememberBrokenPicture(path);
    throw;
  }
  loading_path_ = path;
  loading_bound_ = bound;
  loading_from_history_ = std::exchange(next_from_history_, std::nullopt);
  picture_done_ = std::move(done);
}

void TImageForm::picture_loaded(const std::exception_ptr& failure) {
  const ApplyDone done = std::exchange(picture_done_, {});
  if (!failure) {
    fitted_to_ = loading_bound_;
    remember_shown(loading_path_);
  }
  if (done)
    done(failure);
  else if (failure)
    std::rethrow_exception(failure);
}

void TImageForm::refit() {
  if (loading_picture()) {
    // The picture on its way is loaded again for the new bound; its apply goes on as it was.
    const picture::Fit bound = fit_bound();
    Image->LoadFromFile(loading_path_, bound, MainForm->view.formats);
    loading_bound_ = bound;
    return;
  }
  if (Image->FileName().empty()) {
    keep_message_inside();
    return;
  }
  load_picture(Image->FileName(), [this](const std::exception_ptr& failure) {
    if (failure) std::rethrow_exception(failure);
    size_to_picture();
    keep_message_inside();
    show_date_taken();
  });
}

void TImageForm::view_fit_click(bool on) {
  MainForm->view.fit = on;
  // Unfitted, the message starts again from its stored place, which fitting left alone.
  if (!on) MessageLabel->move(MainForm->FontOptionLabel.Left, MainForm->FontOptionLabel.Top);
  refit();
}

void TImageForm::view_outline_click(bool on) {
  MainForm->view.outline = on;
  MessageLabel->set_outline(on);
  DateLabel->set_outline(on);
  show_date_taken();  // its halo changed its size
}

// The rule widens for the next choice, drop or command; the picture shown stays.
void TImageForm::view_formats_click(bool on) { MainForm->view.formats = on; }

void TImageForm::view_round_click(bool on) { MainForm->view.round = on; }

// The next listing takes the subfolders in or leaves them out; the picture shown stays.
void TImageForm::view_subfolders_click(bool on) { MainForm->view.subfolders = on; }

// The window manager's own moves (Alt and a drag) stay the user's.
void TImageForm::view_locked_click(bool on) { MainForm->view.locked = on; }

// Through the window manager's opacity property, which a compositing desktop applies.
void TImageForm::view_opacity_click(int percent) {
  MainForm->view.opacity = ViewOpacity(percent);
  setWindowOpacity(MainForm->view.opacity / 100.0);
}

void TImageForm::view_date_taken_click(bool on) {
  MainForm->view.date_taken = on;
  show_date_taken();
}

void TImageForm::show_date_taken() {
  const std::optional<picture::DateTaken>& taken = Image->DateTaken();
  if (!MainForm->view.date_taken || !taken) {
    DateLabel->hide();
    return;
  }
  const QLocale locale;
  const QDate day(taken->year, taken->month, taken->day);
  DateLabel->SetCaption(gui::sjstr(locale.toString(day, gui::DatePicker::short_date_format(locale))));
  const int margin = 4;
  DateLabel->move(std::max(0, width() - DateLabel->width() - margin), std::max(0, height() - DateLabel->height() - margin));
  DateLabel->show();
  DateLabel->raise();
}

void TImageForm::view_desktop_click(bool on) {
  MainForm->view.desktop = on;
  desktop_->set(on);
}

void TImageForm::ApplyLabel() { MessageLabel->SetCaption(CurrentMessage()); }

void TImageForm::RestorePositions() {
  const TMainForm& f = *MainForm;
  // Top, then left, each a move of its own: whatever watches the position sees the same
  // two steps every time.
  move(x(), f.Top);
  move(f.Left, y());
  MessageLabel->move(MessageLabel->x(), f.FontOptionLabel.Top);
  MessageLabel->move(f.FontOptionLabel.Left, MessageLabel->y());
}

// A stored place off every screen (a monitor unplugged, a hand-edited file) would leave the window
// unseen; so would a screen that goes while the program runs. The place it is moved to is the one
// saved next, as after a drag.
void TImageForm::KeepWithinReach() {
  auto keep = [this] {
    if (!gui::bring_within_reach(this)) return;
    MainForm->Top = y();
    MainForm->Left = x();
  };
  keep();
  if (watching_screens_) return;
  watching_screens_ = true;
  gui::on_screens_changed(this, [this, keep] {
    gui::guarded(keep);
    // A fitted picture follows the work area it is fitted to.
    if (fit_bound() != fitted_to_) gui::guarded([this] { refit(); });
  });
}

void TImageForm::StorePositions() {
  TMainForm& f = *MainForm;
  // Fitted, the window and the message stand where the picture's size lets them; their places
  // stay the stored ones, which the user's own moves keep up to date.
  if (f.view.fit) return;
  const QPoint place = held_place();
  f.Top = place.y();
  f.Left = place.x();
  f.FontOptionLabel.Top = MessageLabel->y();
  f.FontOptionLabel.Left = MessageLabel->x();
}

void TImageForm::TimerTimer() {
  Timer->SetEnabled(false);
  RestorePositions();
  KeepWithinReach();
  ImageDragging = false;
  LabelDragging = false;
  if (!first_.begun) take_start_argument();
  setAcceptDrops(true);
  // A slideshow whose first picture fails still shows the message and changes pictures: the
  // timers the settings ask for start all the same, and the failure is reported.
  auto finish = [this](const std::exception_ptr& failure) {
    if (failure) {
      try {
        apply_settings();
      } catch (...) {
        // A message that is no valid format is reported by its own timer's next tick.
      }
      std::rethrow_exception(failure);
    }
    // The window has the picture's size only now: what shows of it may have shrunk.
    KeepWithinReach();
  };
  try {
    ApplyImage(finish);
  } catch (...) {
    finish(std::current_exception());
  }
}

void TImageForm::take_start_argument() {
  const auto& args = gui::Application::arguments();
  if (args.size() <= 1) return;
  // A name with wildcard characters would be searched as a pattern and could stand
  // for another file: such a name is taken as it is.
  std::string path = platform::system_name(args[1]);
  if (path.find_first_of("*?") == std::string::npos) path = ExpandLongFileName(path);
  if (IsPictureFileName(path)) {
    MainForm->ImageFileName = path;
    MainForm->RandomImage = false;
  }
}

void TImageForm::ApplyLTimerTimer() {
  ApplyLabel();
  keep_message_inside();
}

void TImageForm::ApplyITimerTimer() {
  // Behind an open box, every failing file would open one more box over it.
  if (gui::open_box_count() > 0) {
    change_held_ = true;
    return;
  }
  change_picture({});
}

void TImageForm::menuOptionClick() {
  if (ToolForm) return;  // one options dialog at a time
  ApplyITimer->SetEnabled(false);
  auto* dialog = new TToolForm(this);
  ToolForm = dialog;
  dialog->ShowModal();
  ToolForm = nullptr;
  dialog->deleteLater();
  ApplyITimer->SetEnabled(MainForm->AutoChange);
}

TImageForm::ApplyDone TImageForm::after_change_command() {
  return [this](const std::exception_ptr& failure) {
    if (failure) std::rethrow_exception(failure);
    // The next automatic change comes one full interval after this command.
    ApplyITimer->restart();
  };
}

void TImageForm::menuImageChangeClick() { change_picture(after_change_command()); }

void TImageForm::menuPreviousClick() {
  if (history_at_ > 0) show_from_history(history_at_ - 1, -1, after_change_command());
}

void TImageForm::menuExitClick() {
  SaveSettings();
  gui::Application::instance().Terminate();
}

void TImageForm::FormClose() {
  StorePositions();
  setAcceptDrops(false);
}

namespace {

// A left press takes hold at x, y unless a drag already runs or the view setting locks the
// window and the message in place.
void TakeHold(Qt::MouseButton button, bool& dragging, int x, int y) {
  if (button != Qt::LeftButton || dragging || MainForm->view.locked) return;
  dragging = true;
  GrabX = x;
  GrabY = y;
}

// Moves w by the pointer's offset from the grab point, left then top. The flag is clear
// meanwhile, so a move event handled during the move is ignored.
void DragBy(QWidget* w, bool& dragging, int x, int y) {
  if (!dragging) return;
  dragging = false;
  w->move(w->x() + (x - GrabX), w->y());
  w->move(w->x(), w->y() + (y - GrabY));
  dragging = true;
}

}  // namespace

void TImageForm::ImageMouseDown(Qt::MouseButton button, int x, int y) { TakeHold(button, ImageDragging, x, y); }

void TImageForm::ImageMouseMove(int x, int y) { DragBy(this, ImageDragging, x, y); }

void TImageForm::ImageMouseUp(Qt::MouseButton, int, int) {
  if (!ImageDragging) return;
  ImageDragging = false;
  MainForm->Top = y();
  MainForm->Left = x();
}

void TImageForm::MessageLabelMouseDown(Qt::MouseButton button, int x, int y) { TakeHold(button, LabelDragging, x, y); }

void TImageForm::MessageLabelMouseMove(int x, int y) { DragBy(MessageLabel, LabelDragging, x, y); }

void TImageForm::MessageLabelMouseUp(Qt::MouseButton, int, int) {
  if (!LabelDragging) return;
  LabelDragging = false;
  MainForm->FontOptionLabel.Top = MessageLabel->y();
  MainForm->FontOptionLabel.Left = MessageLabel->x();
}

void TImageForm::ImageProgress(picture::Stage stage, std::uint8_t percent_done) {
  switch (stage) {
    case picture::Stage::Starting:
      ProgressForm = new TProgressForm(this);
      ProgressForm->setAttribute(Qt::WA_DeleteOnClose);
      ProgressForm->show();
      ProgressForm->SetProgress(0);
      break;
    case picture::Stage::Running:
      if (ProgressForm) ProgressForm->SetProgress(percent_done);
      break;
    case picture::Stage::Ending:
      if (ProgressForm) {
        ProgressForm->SetProgress(100);
        // Gone from the screen now, even if a failure report follows at once.
        ProgressForm->hide();
        ProgressForm->deleteLater();
        ProgressForm = nullptr;
      }
      // Decoded: the first frame the window shows has the picture.
      if (percent_done == 100) show_at_start();
      break;
    default:
      break;
  }
}

std::string DroppedFileName(const QString& local_path) {
  return platform::cut_dropped_name(gui::file_name(local_path));
}

void TImageForm::FormDropFiles(const std::string& first_file_cp932) {
  // A window kept on the desktop stays there: a new picture is no reason to leave it.
  if (!MainForm->view.desktop) BringToFront();
  if (IsPictureFileName(first_file_cp932)) {
    MainForm->ImageFileName = first_file_cp932;
    MainForm->RandomImage = false;
    ApplyImage();
  } else {
    gui::warning_box(sj("そのﾌｧｲﾙ形式はｻﾎﾟｰﾄしていません。"));
  }
}

void TImageForm::closeEvent(QCloseEvent* e) {
  gui::guarded([this] { FormClose(); });
  e->accept();
}

void TImageForm::paintEvent(QPaintEvent* e) {
  if (std::exchange(place_unsure_, false))
    QMetaObject::invokeMethod(
        this, [this] { if (!ImageDragging && pos() != asked_) move(asked_); }, Qt::QueuedConnection);
  // Button face where no picture covers the window, and only where it can be seen.
  QRegion face = QRegion(gui::visible_part(this, e->rect()));
  if (Image->covered()) face -= Image->geometry();
  QPainter painter(this);
  for (const QRect& r : face) painter.fillRect(r, palette().color(QPalette::Button));
}

namespace {

// Reports of the program's own moves that may still be on their way.
constexpr std::size_t kAskedPlacesKept = 8;

}  // namespace

void TImageForm::moveEvent(QMoveEvent* e) {
  // Only what lies on a screen is painted; what a move brings onto the screen has never
  // been painted, so it is painted now (the picture control below it with it).
  const QPoint shift = e->pos() - e->oldPos();
  const QRegion before = QRegion(gui::visible_part(this, rect().translated(-shift)).translated(shift));
  const QRegion now = QRegion(gui::visible_part(this, rect()));
  const QRegion uncovered = now - before;
  if (!uncovered.isEmpty()) update(uncovered);

  if (!e->spontaneous()) {
    shown_at_ = asked_ = pos();
    held_ = {};
    if (asked_places_.size() == kAskedPlacesKept) asked_places_.erase(asked_places_.begin());
    asked_places_.push_back(pos());
  } else if (ImageDragging) {  // a drag stores its place when it ends
    shown_at_ = pos();
  } else if (!windowHandle() || !windowHandle()->isExposed()) {
    // A window manager taking the window on reports places it passes through before the window
    // shows (its frame's corner at first): no move of the window's. Such a place may be the last
    // report of all, and the window is then not where the program believes: once it shows, its
    // place is asked again, which the manager answers with where it really is.
    place_unsure_ = true;
  } else if (std::ranges::find(asked_places_, pos()) == asked_places_.end()) {
    // On a busy machine the window system reports the program's own moves late, after its
    // later ones: a report of a place the program asked for is no move of the manager's.
    const QPoint from = shown_at_;
    shown_at_ = pos();
    gui::guarded([this, from] { window_manager_moved(from); });
  }
}

void TImageForm::window_manager_moved(const QPoint& from) {
  // Judged at the picture's size, the window's: a late report may carry an earlier one.
  const gui::Directions held = gui::held_inside(asked_, from, QRect(pos(), Image->size()), gui::work_area_at(asked_));
  if (x() != from.x()) {
    held_.x = held.x;
    if (!held.x) MainForm->Left = x();
  }
  if (y() != from.y()) {
    held_.y = held.y;
    if (!held.y) MainForm->Top = y();
  }
}

QPoint TImageForm::held_place() const {
  // A late report of an earlier place the program asked for is no place of the window's: the
  // picture's size, which comes while reports are on their way, must not take the window back.
  QPoint at = pos();
  if (at != asked_ && std::ranges::find(asked_places_, at) != asked_places_.end()) at = asked_;
  return {held_.x ? asked_.x() : at.x(), held_.y ? asked_.y() : at.y()};
}

void TImageForm::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) PopupAt(e->globalPosition().toPoint());
}

void TImageForm::dragEnterEvent(QDragEnterEvent* e) {
  if (acceptDrops() && e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TImageForm::dropEvent(QDropEvent* e) {
  QString first;
  for (const QUrl& url : e->mimeData()->urls()) {
    if (url.isLocalFile()) {
      first = url.toLocalFile();
      break;
    }
  }
  if (first.isEmpty()) return;
  e->acceptProposedAction();
  // The drop is finished before the picture loads, so a failure report cannot hold
  // the file manager's drag.
  const std::string name = DroppedFileName(first);
  gui::post([this, name] { FormDropFiles(name); });
}

void TImageForm::contextMenuEvent(QContextMenuEvent* e) {
  // The Menu key, as the X11 platform reports it; a right-click opens the menu on its own.
  if (e->reason() != QContextMenuEvent::Keyboard) return e->ignore();
  popup_at_message();
}

void TImageForm::keyPressEvent(QKeyEvent* e) {
  const bool menu_key = e->key() == Qt::Key_Menu && e->modifiers() == Qt::NoModifier;
  const bool shift_f10 = e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier;
  if (!menu_key && !shift_f10) return QWidget::keyPressEvent(e);
  if (!PopupMenu->isVisible()) popup_at_message();
}

void TImageForm::PopupAt(const QPoint& global) { PopupMenu->popup(global); }

void TImageForm::popup_at_message() {
  QRect seen = gui::visible_part(this, rect());
  if (seen.isEmpty()) seen = rect();
  const QPoint at(std::clamp(MessageLabel->x(), seen.left(), seen.right()),
                  std::clamp(MessageLabel->y(), seen.top(), seen.bottom()));
  PopupAt(mapToGlobal(at));
}
