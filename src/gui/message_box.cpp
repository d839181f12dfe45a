/*
 * Runs modal message boxes and keeps a list of those open. Since exec runs an event loop, a timer
 * can call message_box again while an earlier call still waits, so calls nest and the list can
 * hold several boxes. Watchers are told before a box opens and once the list is empty again; the
 * state is shared by the whole process and has no locking, so it belongs to the GUI thread.
 */
#include "gui/message_box.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <algorithm>
#include <utility>
#include <vector>

#include "base/cp932.h"
#include "base/error.h"
#include "gui/application.h"
#include "gui/dialog.h"
#include "gui/text.h"

namespace gui {

namespace {

// The text is kept as the caller gave it, before a failure's full stop is added, so that a repeat
// compares equal.
struct OpenBox {
  BoxKind kind;
  std::string text;
  QPointer<QMessageBox> box;
};

std::vector<OpenBox>& open_boxes() {
  static std::vector<OpenBox> boxes;
  return boxes;
}

struct Watcher {
  QPointer<QObject> context;
  std::function<void()> f;
};

std::vector<Watcher>& closed_watchers() {
  static std::vector<Watcher> list;
  return list;
}

std::vector<Watcher>& opening_watchers() {
  static std::vector<Watcher> list;
  return list;
}

// Watchers whose context is gone are dropped first. The loop runs over a copy because a callback
// may register another watcher, and checks the context again because an earlier callback may have
// destroyed it.
void tell(std::vector<Watcher>& list) {
  std::erase_if(list, [](const Watcher& w) { return !w.context; });
  for (const Watcher& w : std::vector<Watcher>(list))
    if (w.context) w.f();
}

}  // namespace

void message_box(BoxKind kind, const std::string& text_cp932) {
  if (Application::session_is_ending()) return;  // nobody is left to answer it
  auto& boxes = open_boxes();
  const bool repeat =
      std::any_of(boxes.begin(), boxes.end(), [&](const OpenBox& b) { return b.kind == kind && b.text == text_cp932; });
  if (repeat) return;
  // Told after the repeat check, so a box held back tells nobody, and before the new box is
  // listed, so open_box_count does not include it yet.
  tell(opening_watchers());

  std::string caption;
  QMessageBox::Icon icon = QMessageBox::Critical;
  std::string text = text_cp932;
  switch (kind) {
    case BoxKind::Warning:
      caption = base::sj("警告");
      icon = QMessageBox::Warning;
      break;
    case BoxKind::Error:
      caption = base::sj("ｴﾗｰ");
      break;
    case BoxKind::Failure:
      caption = Application::Title();
      text = base::with_full_stop(text_cp932);
      break;
  }
  QMessageBox box(icon, qstr(caption), qstr(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  // Qt sizes the box at every show and layout change, and gives the title only 50 pixels
  // beyond its width in the application font, which a title bar with an icon and three
  // buttons cuts. A spacer row as wide as the title needs takes part in every such sizing.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const QMargins margins = grid->contentsMargins();
    // The layout adds its margins around the spacer, so they come off the width the title needs.
    const int room = width_for_title(box.windowTitle()) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  boxes.push_back({kind, text_cp932, &box});
  box.exec();
  // Looked up by address, since nested calls may have changed the list during exec.
  boxes.erase(std::find_if(boxes.begin(), boxes.end(), [&](const OpenBox& b) { return b.box == &box; }));
  // With two boxes open, closing one leaves the other listed and tells nobody.
  if (boxes.empty()) tell(closed_watchers());
}

void warning_box(const std::string& text_cp932) { message_box(BoxKind::Warning, text_cp932); }
void error_box(const std::string& text_cp932) { message_box(BoxKind::Error, text_cp932); }
void failure_report(const std::string& message_cp932) { message_box(BoxKind::Failure, message_cp932); }

// The entries stay listed here: done only ends the event loop of a box, and its message_box call
// removes the entry after exec returns.
void close_all_boxes() {
  for (auto& b : open_boxes())
    if (b.box) b.box->done(QMessageBox::Ok);
}

int open_box_count() { return static_cast<int>(open_boxes().size()); }

void on_last_box_closed(QObject* context, std::function<void()> f) {
  closed_watchers().push_back({context, std::move(f)});
}

void on_box_opening(QObject* context, std::function<void()> f) { opening_watchers().push_back({context, std::move(f)}); }

}  // namespace gui
