/*
 * Steps a number kept as text in a line edit: arrow clicks and the edit's Up and Down keys all
 * meet in step(), which reads the text again, moves the value by one within the range and writes
 * it back. The stored position is only the starting point when the text is no plain number.
 * SetPosition changes that stored value alone and leaves the text as it is.
 */
#include "gui/up_down.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

namespace gui {

namespace {

// Optional sign and decimal digits only; a value beyond 32 bits is held at the ends.
bool plain_number(const QString& text, std::int64_t& value) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
    negative = text[i++] == QLatin1Char('-');
  if (i == text.size()) return false;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return false;
    // The cap lies far beyond 32 bits, so the clamp in step() still lands on the proper end, and v
    // * 10 cannot overflow however many digits follow.
    v = std::min<std::int64_t>(v * 10 + (c - u'0'), std::int64_t{1} << 40);
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

UpDown::UpDown(QWidget* parent, QLineEdit* associate, std::int32_t min, std::int32_t max)
    : QWidget(parent), associate_(associate), min_(min), max_(max), position_(min) {
  setFocusPolicy(Qt::NoFocus);
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  for (QToolButton* b : {up_, down_}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    b->setIconSize(QSize(7, 4));
  }
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  connect(up_, &QToolButton::clicked, this, [this] { step(1); });
  connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
  if (associate_) associate_->installEventFilter(this);
}

void UpDown::SetPosition(std::int32_t position) { position_ = std::clamp(position, min_, max_); }

void UpDown::step(int delta) {
  std::int64_t typed = 0;
  // Held to the range before the step: with a maximum of 100, a typed 500 stepped down gives 99,
  // not 100.
  if (associate_ && plain_number(associate_->text(), typed))
    position_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(typed, min_, max_));
  // Added in 64 bits, because a position at the end of the 32-bit range would overflow.
  position_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{position_} + delta, min_, max_));
  if (associate_) associate_->setText(QString::number(position_));
}

bool UpDown::eventFilter(QObject* watched, QEvent* e) {
  if (watched == associate_ && e->type() == QEvent::KeyPress && isEnabled()) {
    const auto* key = static_cast<QKeyEvent*>(e);
    if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
      if (key->key() == Qt::Key_Up) {
        step(1);
        return true;
      }
      if (key->key() == Qt::Key_Down) {
        step(-1);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, e);
}

void UpDown::resizeEvent(QResizeEvent*) {
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  // The lower button takes the odd pixel: a height of 17 splits into 8 and 9.
  down_->setGeometry(0, half, width(), height() - half);
}

}  // namespace gui
