// TAboutForm: the about box, opened from the options dialog.
#pragma once

#include <QDialog>

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutForm(QWidget* owner);
  int ShowModal();
};

extern TAboutForm* AboutForm;
