#include "gui/dialog.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "base/cp932.h"
#include "gui/application.h"
#include "gui/label.h"
#include "gui/screens.h"
#include "gui/text.h"

namespace gui {

Dialog::Dialog(QWidget* owner, const std::string& caption_cp932, int client_width, int client_height)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Qt already maps its pixels to the screen's scale; a logical resolution above 96 dpi
  // that it leaves to the program (scaling switched off) is followed here.
  scale_ = screen ? std::max(1.0, screen->logicalDotsPerInchY() / 96.0) : 1.0;
  setWindowTitle(qstr(caption_cp932));
  setFont(form_font());
  setFixedSize(std::max(scaled(client_width), width_for_title(windowTitle())), scaled(client_height));
  setModal(true);
}

QFont Dialog::form_font() {
  QFont f(qstr(base::sj("ＭＳ Ｐゴシック")));
  f.setPointSize(9);
  return f;
}

int Dialog::scaled(int design) const { return static_cast<int>(std::lround(design * scale_)); }

void Dialog::place(QWidget* w, int left, int top, int width, int height) const {
  w->setGeometry(scaled(left), scaled(top), scaled(width), scaled(height));
}

int Dialog::ShowModal() {
  modal_result_ = mrNone;
  exec();
  return modal_result_ == mrOk ? mrOk : mrCancel;
}

void Dialog::done(int r) {
  modal_result_ = r == Accepted ? mrOk : mrCancel;
  if (OnClose) {
    try {
      OnClose(modal_result_);
    } catch (...) {
      // The close is abandoned: the dialog stays open with what the user entered.
      modal_result_ = mrNone;
      report_exception(std::current_exception());
      return;
    }
  }
  QDialog::done(r);
}

void Dialog::showEvent(QShowEvent* e) {
  center_on_owner_screen(this);
  for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->installEventFilter(this);
  QDialog::showEvent(e);
}

bool Dialog::eventFilter(QObject* watched, QEvent* e) {
  // Alt and a key that reaches an edit matched no mnemonic (a shortcut takes the key before
  // the edit sees it): it does nothing, where the edit would type the letter.
  if (e->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(e);
    if ((key->modifiers() & Qt::AltModifier) && !(key->modifiers() & Qt::ControlModifier) && !key->text().isEmpty() &&
        key->text().front().isPrint())
      return true;
  }
  return QDialog::eventFilter(watched, e);
}

int width_for_title(const QString& title) {
  QFont font = QApplication::font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(title) + 8 * metrics.height();
}

QLabel* mnemonic_label(QWidget* parent, const std::string& caption_cp932, QWidget* focus_control) {
  auto* label = new QLabel(parent);
  if (focus_control) {
    label->setText(qstr(caption_cp932));
    label->setBuddy(focus_control);
  } else {
    label->setTextFormat(Qt::RichText);
    label->setText(Label::rich_text(caption_cp932));
  }
  return label;
}

GroupBox::GroupBox(QWidget* parent, const std::string& caption_cp932) : QGroupBox(qstr(caption_cp932), parent) {}

bool GroupBox::event(QEvent* e) {
  if (e->type() == QEvent::Shortcut) {
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
      if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
          w->isVisibleTo(this)) {
        w->setFocus(Qt::ShortcutFocusReason);
        break;
      }
    }
    return true;
  }
  return QGroupBox::event(e);
}

}  // namespace gui
