// A label over a picture: transparent background, sized to its text, and the mnemonic
// rule of captions ("&" underlines the next character, "&&" shows one "&").
#pragma once

#include <QLabel>
#include <functional>
#include <string>

#include "gui/mouse_hooks.h"

namespace gui {

class Label : public QLabel {
  Q_OBJECT

 public:
  explicit Label(QWidget* parent);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption_cp932);
  // The font changes the size too.
  void SetFont(const QFont& font);

  // Draws the caption with a halo of about 1.5 pixels (scaled with the screen's dots per inch)
  // in the colour that contrasts with the text's, so that it reads on any picture; the label
  // grows by the halo on every side.
  void set_outline(bool on);
  bool outline() const { return outline_; }

  MouseHooks Mouse;

  // The caption as rich text (for tests).
  static QString rich_text(const std::string& caption_cp932);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  double halo_radius() const;

  std::string caption_;
  bool outline_ = false;
};

// White around dark text, black around light text, by relative luminance: whichever gives
// the larger contrast ratio, which is never below 4.58.
QColor halo_color(const QColor& text);
// The contrast ratio of two colours, (L1 + 0.05) / (L2 + 0.05) with L1 the lighter.
double contrast_ratio(const QColor& a, const QColor& b);

}  // namespace gui
