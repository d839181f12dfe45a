// Helpers shared by the widget tests.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>

namespace testing_support {

struct SeenBox {
  QString caption, text;
  QMessageBox::Icon icon;
  int buttons;
};

// Answers the next box the program opens, remembering what it showed. It looks every
// few milliseconds from delay_ms on until a box is open, so a box that a busy machine
// opens late is still answered.
inline void answer_next_box(SeenBox& seen, int delay_ms = 20) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    poll->stop();
    poll->deleteLater();
    seen = {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())};
    box->done(QMessageBox::Ok);
  });
  QTimer::singleShot(delay_ms, poll, [poll] { poll->start(5); });
}

}  // namespace testing_support
