#include "gui/label.h"

#include <QMouseEvent>

#include "gui/application.h"
#include "gui/text.h"

namespace gui {

Label::Label(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::RichText);
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  setContentsMargins(0, 0, 0, 0);
  setMargin(0);
  setIndent(0);
  setWordWrap(false);
}

QString Label::rich_text(const std::string& caption_cp932) {
  const QString text = qstr(caption_cp932);
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    QChar c = text[i];
    if (c == QLatin1Char('&') && i + 1 < text.size()) {
      c = text[++i];
      if (c != QLatin1Char('&')) {
        out += QStringLiteral("<u>") + QString(c).toHtmlEscaped() + QStringLiteral("</u>");
        continue;
      }
    } else if (c == QLatin1Char('&')) {
      continue;  // a lone "&" at the end shows nothing
    }
    out += QString(c).toHtmlEscaped();
  }
  return QStringLiteral("<span style=\"white-space:pre\">") + out + QStringLiteral("</span>");
}

void Label::SetCaption(const std::string& caption_cp932) {
  caption_ = caption_cp932;
  setText(rich_text(caption_cp932));
  adjustSize();
}

void Label::SetFont(const QFont& font) {
  setFont(font);
  adjustSize();
}

void Label::mousePressEvent(QMouseEvent* e) { Mouse.press(e); }

void Label::mouseMoveEvent(QMouseEvent* e) { Mouse.move(e); }

void Label::mouseReleaseEvent(QMouseEvent* e) { Mouse.release(e); }

}  // namespace gui
