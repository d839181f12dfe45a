// A fixed-size dialog laid out in pixels designed at 96 dots per inch, with the form
// font, a close and a context-help box, centred on the picture window's screen; its close
// can be abandoned by a failure, and Alt with a letter that is no mnemonic types nothing.
// Also the captioned controls whose mnemonics the forms need.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <functional>
#include <string>

namespace gui {

class Dialog : public QDialog {
  Q_OBJECT

 public:
  // caption_cp932 and the client size in design pixels.
  Dialog(QWidget* owner, const std::string& caption_cp932, int client_width, int client_height);

  // Design pixels to this screen's pixels.
  int scaled(int design) const;
  // Puts w at design bounds relative to its parent.
  void place(QWidget* w, int left, int top, int width, int height) const;

  // Runs the dialog modally; mrOk when it was accepted, mrCancel otherwise.
  int ShowModal();
  // The result that is closing the dialog: mrOk, mrCancel, or mrNone when open.
  int ModalResult() const { return modal_result_; }

  // Runs as the dialog closes, with its modal result. An error it raises is shown as
  // the failure report and the dialog stays open.
  std::function<void(int modal_result)> OnClose;

  // The form font: "ＭＳ Ｐゴシック" 9 points.
  static QFont form_font();

  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  double scale_;
  int modal_result_ = 0;
};

// The least width of a window whose title bar shows title whole. The bar's font is the window
// manager's and unknown here: the application font in bold stands in for it (title bars are
// bold, rarely larger than the text in windows), and eight text heights leave room for the
// window's icon and three buttons (each about as wide as the bar is high, some two text
// heights) and the bar's margins.
int width_for_title(const QString& title);

// A label whose mnemonic focuses its control; without a control the mnemonic is only
// drawn (underlined) and does nothing.
QLabel* mnemonic_label(QWidget* parent, const std::string& caption_cp932, QWidget* focus_control);

// A group box whose mnemonic focuses the first enabled control inside it in the
// keyboard order, whichever of them had the focus last.
class GroupBox : public QGroupBox {
  Q_OBJECT

 public:
  GroupBox(QWidget* parent, const std::string& caption_cp932);

 protected:
  bool event(QEvent* e) override;
};

}  // namespace gui
