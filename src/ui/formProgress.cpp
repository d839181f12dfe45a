/*
 * Builds the small fixed-size loading window and moves its bar, from 0 to 100, as a caller reports
 * positions.
 */
#include "ui/formProgress.h"

#include <QProgressBar>

#include "base/cp932.h"
#include "gui/busy.h"
#include "gui/screens.h"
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
  gui::center_on_owner_screen(this);
}

void TProgressForm::SetProgress(int position) {
  LoadProgress->setValue(position);
  // repaint() paints before it returns; update() would only queue a paint event, which waits while
  // the decoding holds the thread.
  repaint();
  gui::flush_screen();
}
