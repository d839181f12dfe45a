#include "ui/formImage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>

#include "app/formMain.h"
#include "base/cp932.h"
#include "core/unitCommon.h"
#include "gui/application.h"
#include "gui/label.h"
#include "gui/text.h"
#include "gui/timer.h"

using base::sj;
using gui::qstr;

TImageForm* ImageForm = nullptr;

namespace {

// The window's own font: "ＭＳ Ｐゴシック", 12 pixels.
QFont WindowFont() {
  QFont f(qstr(TFont::DefaultName()));
  f.setPixelSize(12);
  return f;
}

}  // namespace

TImageForm::TImageForm(TMainForm*) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("ImageForm"));
  // The task bar and the window switcher list the program under this title.
  setWindowTitle(qstr(gui::Application::title()));
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFont(WindowFont());
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);
  setGeometry(102, 112, 121, 122);

  MessageLabel = new gui::Label(this);
  MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
  MessageLabel->move(16, 16);
  MessageLabel->SetCaption("MessageLabel");
  MessageLabel->OnMouseUp = [this](Qt::MouseButton b, QPoint) {
    if (b == Qt::RightButton) PopupAt(QCursor::pos());
  };

  PopupMenu = new QMenu(this);
  menuOption = PopupMenu->addAction(qstr(sj("ｵﾌﾟｼｮﾝ設定(&O)...")));
  menuImageChange = PopupMenu->addAction(qstr(sj("画像切り替え(&I)")));
  menuImageChange->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  menuImageChange->setShortcutContext(Qt::WindowShortcut);
  addAction(menuImageChange);  // the shortcut works while the window has the focus
  menuNone1 = PopupMenu->addSeparator();
  menuExit = PopupMenu->addAction(qstr(sj("終了(&X)")));
  connect(menuOption, &QAction::triggered, this, [this] { gui::guarded([this] { menuOptionClick(); }); });
  connect(menuImageChange, &QAction::triggered, this, [this] { gui::guarded([this] { menuImageChangeClick(); }); });
  connect(menuExit, &QAction::triggered, this, [this] { gui::guarded([this] { menuExitClick(); }); });

  Timer = new gui::Timer(this, 1, true);
  Timer->OnTimer = [this] { TimerTimer(); };
}

TImageForm::~TImageForm() {
  if (ImageForm == this) ImageForm = nullptr;
}

int TImageForm::ShowModal() { return gui::Application::instance().run_modal(this); }

void TImageForm::BringToFront() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void TImageForm::RestorePositions() {
  const TMainForm& f = *MainForm;
  move(x(), f.Top);
  move(f.Left, y());
  MessageLabel->move(MessageLabel->x(), f.FontOptionLabel.Top);
  MessageLabel->move(f.FontOptionLabel.Left, MessageLabel->y());
}

void TImageForm::StorePositions() {
  TMainForm& f = *MainForm;
  f.Top = y();
  f.Left = x();
  f.FontOptionLabel.Top = MessageLabel->y();
  f.FontOptionLabel.Left = MessageLabel->x();
}

void TImageForm::TimerTimer() {
  Timer->SetEnabled(false);
  RestorePositions();
  // Placeholder until the picture window's apply cycle lands: nothing is shown yet.
}

void TImageForm::menuOptionClick() {
  // Placeholder: the options dialog comes with its own change.
}

void TImageForm::menuImageChangeClick() {
  // Placeholder: the picture change comes with the apply cycle.
}

void TImageForm::menuExitClick() {
  SaveSettings();
  gui::Application::instance().terminate();
}

void TImageForm::FormClose() { StorePositions(); }

void TImageForm::closeEvent(QCloseEvent* e) {
  gui::guarded([this] { FormClose(); });
  e->accept();
}

void TImageForm::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) PopupAt(e->globalPosition().toPoint());
}

void TImageForm::PopupAt(const QPoint& global) { PopupMenu->popup(global); }
