// The picture window's place among other windows on an X11 desktop: ordinary, or kept on the
// desktop (below every other window, on every workspace, out of task bars, pagers and window
// switchers, and left in place by "show desktop").
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <vector>

class QWidget;

namespace gui {

class DesktopLayer : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  explicit DesktopLayer(QWidget* window);
  ~DesktopLayer() override;

  // Takes effect at once: before the window is first shown, and on a shown window too. Turned
  // off, the window gets back the manners it had before it was first turned on.
  void set(bool on);
  bool on() const { return on_; }

  // Shows the window to the user: raised and activated. A window kept on the desktop comes to
  // the front until another window is used, then goes back to the desktop.
  void bring_to_front();

  // True where the window system is X11, the only one whose conventions this follows.
  static bool available();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The window manager's answers to a withdrawal, and the map that follows.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  enum class Manners { Ordinary, Desktop, Front };
  void apply(Manners manners);
  // Writes the manners of applied_ to the window, and maps it again when asked.
  void write_manners(bool map = false);
  // Takes a withdrawn window back with the manners of the moment.
  void retake();

  QPointer<QWidget> window_;
  bool on_ = false;
  Manners applied_ = Manners::Ordinary;
  bool waiting_for_activation_ = false;
  // Withdrawn, until the window manager lets the window go (or a second passes).
  bool withdrawn_ = false;
  QTimer no_answer_;
  bool activate_when_mapped_ = false;
  bool filtering_ = false;
  // What the window had before it was first changed, given back when the setting goes off.
  bool original_saved_ = false;
  std::vector<std::uint32_t> original_type_, original_state_;
};

}  // namespace gui
