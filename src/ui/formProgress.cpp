#include "ui/formProgress.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>

#include "base/cp932.h"
#include "gui/busy.h"
#include "gui/text.h"

TProgressForm* ProgressForm = nullptr;

TProgressForm::TProgressForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("ProgressForm"));
  setWindowTitle(gui::qstr(base::sj("読み込み中...")));
  setFixedSize(394, 43);
  LoadProgress = new QProgressBar(this);
  LoadProgress->setObjectName(QStringLiteral("LoadProgress"));
  LoadProgress->setGeometry(8, 8, 377, 25);
  LoadProgress->setRange(0, 100);
  LoadProgress->setValue(0);
  LoadProgress->setTextVisible(false);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

void TProgressForm::SetProgress(int position) {
  LoadProgress->setValue(position);
  repaint();
  gui::flush_screen();
}
