// TImageForm: the picture window, the one window the user sees. Borderless, exactly
// the picture's size, with the message label over the picture.
#pragma once

#include <QWidget>
#include <cstdint>

class QAction;
class QMenu;
class TMainForm;

namespace gui {
class Label;
class Timer;
}  // namespace gui

class TImageForm : public QWidget {
  Q_OBJECT

 public:
  explicit TImageForm(TMainForm* owner);
  ~TImageForm() override;

  // Runs the window modally; returns when it is closed or the end request is seen.
  int ShowModal();

  // Brings the window to the front (a second start asked for it).
  void BringToFront();

  void RestorePositions();
  void StorePositions();

  // Event handlers.
  void TimerTimer();
  void menuOptionClick();
  void menuImageChangeClick();
  void menuExitClick();
  void FormClose();

  // Controls.
  gui::Label* MessageLabel = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* menuOption = nullptr;
  QAction* menuImageChange = nullptr;
  QAction* menuNone1 = nullptr;
  QAction* menuExit = nullptr;
  gui::Timer* Timer = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void PopupAt(const QPoint& global);
};

extern TImageForm* ImageForm;
