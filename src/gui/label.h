// A label over a picture: transparent background, sized to its text, and the mnemonic
// rule of captions ("&" underlines the next character, "&&" shows one "&").
#pragma once

#include <QLabel>
#include <functional>
#include <string>

namespace gui {

class Label : public QLabel {
  Q_OBJECT

 public:
  explicit Label(QWidget* parent);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption_cp932);
  // The font changes the size too.
  void SetFont(const QFont& font);

  // Mouse hooks: button, position relative to the label.
  std::function<void(Qt::MouseButton, QPoint)> OnMouseDown, OnMouseUp;
  std::function<void(QPoint)> OnMouseMove;

  // The caption as rich text (for tests).
  static QString RichText(const std::string& caption_cp932);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::string caption_;
};

}  // namespace gui
