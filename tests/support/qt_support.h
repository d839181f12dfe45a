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

// Answers the next box the program opens, remembering what it showed.
inline void answer_next_box(SeenBox& seen, int delay_ms = 20) {
  QTimer::singleShot(delay_ms, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())};
    box->done(QMessageBox::Ok);
  });
}

}  // namespace testing_support
