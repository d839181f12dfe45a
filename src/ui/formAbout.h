// TAboutForm: the about box, opened from the options dialog. It names the product and
// its release and tells the operating system and the available memory.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutForm(QWidget* owner);
  ~TAboutForm() override;

  // Shows the box and waits until it is closed; mrOk after OK or Enter.
  int ShowModal();

  // Fills the platform and memory lines from the machine as it is now.
  void FormCreate();

  // Controls.
  QLabel* imageIcon = nullptr;
  QLabel* labelApplicationName = nullptr;
  QLabel* labelVersion = nullptr;
  QLabel* labelCopyrights = nullptr;
  QWidget* bevel = nullptr;
  QLabel* labelPlatform = nullptr;
  QLabel* labelMemory = nullptr;
  QPushButton* btnOK = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

extern TAboutForm* AboutForm;
