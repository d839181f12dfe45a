/*
 * Draws a caption as rich text over whatever lies behind the widget, with a contrasting halo when
 * asked. SetCaption turns the CP932 caption into markup that QLabel keeps; with the halo on,
 * paintEvent lays the same markup out itself instead of leaving it to QLabel. The halo's reach
 * comes from halo_radius in two places, the margins in set_outline and the spread in paintEvent,
 * and the two must agree or the halo is cut at the label's edge.
 */
#include "gui/label.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <vector>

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

// An "&" takes the character after it along: "A&B&&C" gives A, an underlined B, one escaped "&"
// and C. Escaping keeps a "<" in a caption from being read as a tag, and the span keeps runs of
// spaces that HTML would merge.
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

namespace {

// The sRGB channels are made linear before they are weighted. The weights add up to 1, so black
// gives 0 and white 1.
double relative_luminance(const QColor& c) {
  auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The alpha of the halo: the text's alpha spread by radius r, the outermost ring weighted by
// how much of it lies within r, so that the halo's edge stays smooth.
QImage halo_alpha(const QImage& text, double r) {
  const int w = text.width(), h = text.height(), reach = static_cast<int>(std::ceil(r));
  struct Offset {
    int dx, dy;
    double weight;
  };
  std::vector<Offset> offsets;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      // With r = 1.5 the centre and its four direct neighbours weigh 1, the diagonals 2 - 1.414 =
      // 0.59 and pixels two away 0.
      const double weight = std::clamp(r + 0.5 - std::hypot(dx, dy), 0.0, 1.0);
      if (weight > 0) offsets.push_back({dx, dy, weight});
    }
  QImage out(w, h, QImage::Format_Alpha8);
  out.fill(0);
  for (int y = 0; y < h; ++y) {
    uchar* dst = out.scanLine(y);
    for (const Offset& o : offsets) {
      const int sy = y - o.dy;
      if (sy < 0 || sy >= h) continue;
      const auto* src = reinterpret_cast<const QRgb*>(text.constScanLine(sy));
      // These bounds keep x - o.dx between 0 and w - 1 for offsets of either sign.
      for (int x = std::max(0, o.dx); x < std::min(w, w + o.dx); ++x) {
        const auto a = static_cast<uchar>(std::lround(qAlpha(src[x - o.dx]) * o.weight));
        // The strongest contribution wins; a sum could overflow the byte.
        dst[x] = std::max(dst[x], a);
      }
    }
  }
  return out;
}

}  // namespace

// The two ratios meet at a luminance of about 0.179: pure red (0.2126) gets black, pure blue
// (0.0722) white.
QColor halo_color(const QColor& text) {
  const double l = relative_luminance(text);
  // Against black the ratio is (l + 0.05) / 0.05, against white 1.05 / (l + 0.05).
  return (l + 0.05) * (l + 0.05) > 1.05 * 0.05 ? QColor(Qt::black) : QColor(Qt::white);
}

double contrast_ratio(const QColor& a, const QColor& b) {
  const double la = relative_luminance(a), lb = relative_luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double Label::halo_radius() const { return 1.5 * logicalDpiY() / 96.0; }

void Label::set_outline(bool on) {
  if (on == outline_) return;
  outline_ = on;
  // Rounded up so the margin holds the whole halo: a radius of 1.5 at 96 dots per inch gives 2.
  const int m = on ? static_cast<int>(std::ceil(halo_radius())) : 0;
  setContentsMargins(m, m, m, m);
  adjustSize();
  update();
}

void Label::paintEvent(QPaintEvent* e) {
  if (!outline_) {
    QLabel::paintEvent(e);
    return;
  }
  // The caption drawn once into an image, then its halo under it.
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = size() * ratio;
  QImage ink(pixels, QImage::Format_ARGB32_Premultiplied);
  ink.setDevicePixelRatio(ratio);
  ink.fill(Qt::transparent);
  const QColor color = palette().color(foregroundRole());
  {
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(font());
    doc.setHtml(text());
    // The enclosing block ends this painter before halo_alpha reads the image.
    QPainter p(&ink);
    p.translate(contentsRect().topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, color);
    doc.documentLayout()->draw(&p, context);
  }
  QImage halo(pixels, QImage::Format_ARGB32_Premultiplied);
  halo.setDevicePixelRatio(ratio);
  halo.fill(halo_color(color));
  {
    QPainter p(&halo);
    // Keeps the solid halo colour only as far as the alpha image drawn next covers it.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    // The spread works on device pixels, so the logical radius is scaled by the ratio.
    QImage alpha = halo_alpha(ink, halo_radius() * ratio);
    alpha.setDevicePixelRatio(ratio);
    p.drawImage(0, 0, alpha);
  }
  QPainter painter(this);
  painter.drawImage(0, 0, halo);
  painter.drawImage(0, 0, ink);
}

void Label::mousePressEvent(QMouseEvent* e) { Mouse.press(e); }

void Label::mouseMoveEvent(QMouseEvent* e) { Mouse.move(e); }

void Label::mouseReleaseEvent(QMouseEvent* e) { Mouse.release(e); }

}  // namespace gui
