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

  MouseHooks Mouse;

  // The caption as rich text (for tests).
  static QString rich_text(const std::string& caption_cp932);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::string caption_;
};

}  // namespace gui
