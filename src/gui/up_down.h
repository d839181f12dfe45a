// Spin buttons attached to the right edge of a text edit: each arrow, or the Up or Down
// key in the edit, moves the value by one within Min..Max (no wrap-around) and writes
// it into the edit as plain digits. What is typed into the edit is not restricted.
#pragma once

#include <QWidget>
#include <cstdint>

class QLineEdit;
class QToolButton;

namespace gui {

class UpDown : public QWidget {
  Q_OBJECT

 public:
  UpDown(QWidget* parent, QLineEdit* associate, std::int32_t min, std::int32_t max);

  std::int32_t Position() const { return position_; }
  void SetPosition(std::int32_t position);
  // One step up (+1) or down (-1). Stepping starts from the number in the edit when it
  // is a plain decimal number, held within Min..Max; from the last position otherwise.
  void step(int delta);

  QToolButton* up_button() const { return up_; }
  QToolButton* down_button() const { return down_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QLineEdit* associate_;
  QToolButton* up_;
  QToolButton* down_;
  std::int32_t min_, max_, position_;
};

}  // namespace gui
