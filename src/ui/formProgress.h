// TProgressForm: the small window that follows the decoding of a JPEG picture.
#pragma once

#include <QWidget>

class QProgressBar;

class TProgressForm : public QWidget {
  Q_OBJECT

 public:
  explicit TProgressForm(QWidget* owner);

  // Sets the bar and shows it on screen at once: the decoding holds the thread.
  void SetProgress(int position);

  QProgressBar* LoadProgress = nullptr;
};

extern TProgressForm* ProgressForm;
