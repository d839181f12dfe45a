#include "gui/picture_control.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include "base/error.h"
#include "gui/application.h"
#include "gui/busy.h"
#include "picture/picture.h"

namespace gui {

QRect visible_part(const QWidget* w, const QRect& r) {
  QRect screens;
  for (const QScreen* s : QGuiApplication::screens()) screens |= s->geometry();
  if (screens.isEmpty()) return r;
  return r & QRect(w->mapFromGlobal(screens.topLeft()), screens.size());
}

namespace {

// The decoded pixels as Qt sees them, without a copy.
QImage as_image(const picture::Pixels& px) {
  return QImage(reinterpret_cast<const uchar*>(px.data.get()), px.width, px.height,
                static_cast<qsizetype>(px.width) * 4, QImage::Format_RGB32);
}

}  // namespace

PictureControl::PictureControl(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

PictureControl::~PictureControl() = default;

void PictureControl::LoadFromFile(const std::string& path_cp932, const picture::Fit& fit, bool any_format) {
  auto loaded = picture::Picture::Load(path_cp932, picture::kMaxPixels, fit, any_format);
  if (loaded->Decoded()) {
    previous_ = QImage();
  } else if (picture_ && picture_->Decoded()) {
    // Only what shows of the old picture waits with the new one.
    const QRect seen = visible_part(this, rect());
    if (!seen.isEmpty()) previous_ = as_image(picture_->Decode({})).copy(seen);
  }
  picture_ = std::move(loaded);
  file_name_ = path_cp932;
  decode_posted_ = false;
  if (picture_->Width() > 0 && picture_->Height() > 0) resize(picture_->Width(), picture_->Height());
  update();
}

bool PictureControl::decoded() const { return picture_ && picture_->Decoded(); }

bool PictureControl::covered() const { return decoded() || !previous_.isNull(); }

void PictureControl::decode_if_needed() {
  if (!picture_ || picture_->Decoded() || picture_->Failed() || decoding_) return;
  BusyScope busy;
  decoding_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{decoding_};
  // The end of the session cannot reach the event loop while the decoding holds the
  // thread: it is looked for before and at every step of the decoding (the decoder reads
  // the clock at each one), and the decoding is abandoned, the picture left undecoded,
  // so that the program can save and end at once.
  if (Application::end_of_session_pending()) return;
  struct Abandoned {};
  auto clock = [this]() -> std::uint64_t {
    if (Application::end_of_session_pending()) throw Abandoned{};
    return DecodeClock ? DecodeClock() : picture::steady_ms();
  };
  try {
    picture_->Decode(
        [this](picture::Stage stage, std::uint8_t percent) {
          if (OnProgress) OnProgress(stage, percent);
        },
        clock);
  } catch (const Abandoned&) {
    return;
  } catch (const base::Error&) {
    if (OnDecodeFailure) OnDecodeFailure(file_name_);
    throw;
  }
  previous_ = QImage();
  update();
}

void PictureControl::paintEvent(QPaintEvent* e) {
  if (!picture_) return;
  const QRect area = visible_part(this, e->rect());
  if (!picture_->Decoded()) {
    // Decoding takes the thread for a while: not inside a paint event.
    if (!picture_->Failed() && !decode_posted_) {
      decode_posted_ = true;
      post([self = QPointer<PictureControl>(this)] {
        if (self) self->decode_if_needed();
      });
    }
    if (!previous_.isNull() && !area.isEmpty()) {
      // The previous picture, scaled to cover what shows of this one, its middle kept.
      const QRect seen = visible_part(this, rect());
      QSize cover = previous_.size().scaled(seen.size(), Qt::KeepAspectRatioByExpanding);
      QRect target(QPoint(), cover);
      target.moveCenter(seen.center());
      QPainter painter(this);
      painter.setClipRect(area);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(target, previous_);
    }
    return;
  }
  if (area.isEmpty()) return;
  QPainter painter(this);
  painter.drawImage(area.topLeft(), as_image(picture_->Decode({})), area);
}

void PictureControl::mousePressEvent(QMouseEvent* e) { Mouse.press(e); }

void PictureControl::mouseMoveEvent(QMouseEvent* e) { Mouse.move(e); }

void PictureControl::mouseReleaseEvent(QMouseEvent* e) { Mouse.release(e); }

}  // namespace gui
