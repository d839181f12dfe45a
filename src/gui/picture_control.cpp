#include "gui/picture_control.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "base/error.h"
#include "gui/application.h"
#include "picture/formats.h"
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
QImage as_image(const decode::SharedPixels& px) {
  return QImage(reinterpret_cast<const uchar*>(px.data()), px.width(), px.height(),
                static_cast<qsizetype>(px.width()) * 4, QImage::Format_RGB32);
}

}  // namespace

PictureControl::PictureControl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  deadline_ = new QTimer(this);
  deadline_->setSingleShot(true);
  // A decoder that neither finishes nor uses up its CPU time (it waits on itself) is given up.
  connect(deadline_, &QTimer::timeout, this, [this] {
    if (!job_) return;
    std::vector<decode::Job::Event> given_up;
    given_up.push_back(job_->give_up());
    guarded([this, &given_up] { take_reports(std::move(given_up)); });
  });
}

PictureControl::~PictureControl() = default;

void PictureControl::LoadFromFile(const std::string& path_cp932, const picture::Fit& fit, bool any_format) {
  LoadFromFile(begin_load(path_cp932, fit, any_format));
}

StartedLoad PictureControl::begin_load(const std::string& path_cp932, const picture::Fit& fit, bool any_format) {
  StartedLoad load{path_cp932, fit, any_format, nullptr, nullptr, std::chrono::steady_clock::now()};
  try {
    const picture::ChosenPicture chosen = picture::open_picture(path_cp932, any_format);
    load.job = std::make_unique<decode::Job>(chosen.file, chosen.format, picture::kMaxPixels, fit);
  } catch (...) {
    load.failure = std::current_exception();
  }
  return load;
}

void PictureControl::LoadFromFile(StartedLoad load) {
  if (load.failure) std::rethrow_exception(load.failure);
  end_job();
  waiting_.clear();
  job_ = std::move(load.job);
  job_file_ = std::move(load.path);
  // Reports sent before the control took the load on wait in the channel: the notifier sees them.
  reports_ = std::make_unique<QSocketNotifier>(job_->channel(), QSocketNotifier::Read);
  connect(reports_.get(), &QSocketNotifier::activated, this, [this] {
    if (job_) guarded([this] { take_reports(job_->read()); });
  });
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - load.began);
  const std::uint64_t left = job_->wall_ms() - std::min<std::uint64_t>(job_->wall_ms(), spent.count());
  deadline_->start(static_cast<int>(std::min<std::uint64_t>(left, INT32_MAX)));
}

void PictureControl::end_job() {
  if (!job_) return;
  deadline_->stop();
  // Often inside its own signal: deleted once that is over, and quiet before its descriptor closes.
  reports_->setEnabled(false);
  reports_.release()->deleteLater();
  job_.reset();  // ends the process
  job_loaded_ = false;
  if (std::exchange(job_started_, false) && OnProgress) OnProgress(picture::Stage::Ending, 0);
}

void PictureControl::take_reports(std::vector<decode::Job::Event> events) {
  // A handler may run the event loop (the progress window paints itself at once), where more
  // reports can come: they wait behind these, taken in their order by the first call.
  for (decode::Job::Event& e : events) waiting_.push_back(std::move(e));
  if (taking_) return;
  taking_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } const done{taking_};
  // Every report is taken before any handler runs its course: a handler that fails (its report
  // opens a box) leaves none behind. The first failure is raised once all have run.
  std::exception_ptr first;
  auto call = [&first](const auto& f) {
    try {
      f();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  };
  const decode::Job* const job = job_.get();
  while (!waiting_.empty()) {
    decode::Job::Event e = std::move(waiting_.front());
    waiting_.pop_front();
    // A handler that started another load leaves this decoder's later reports unread.
    if (job_.get() != job) {
      waiting_.clear();
      break;
    }
    switch (e.kind) {
      case decode::Kind::Started:
        job_started_ = true;
        call([this] {
          if (OnProgress) OnProgress(picture::Stage::Starting, 0);
        });
        break;
      case decode::Kind::Header: {
        // Only what shows of the old picture waits with the new one.
        if (pixels_) {
          const QRect seen = visible_part(this, rect());
          if (!seen.isEmpty()) previous_ = as_image(pixels_).copy(seen);
        }
        pixels_ = {};
        file_name_ = job_file_;
        taken_ = e.taken;
        job_loaded_ = true;
        if (e.width > 0 && e.height > 0) resize(e.width, e.height);
        update();
        call([this] {
          if (OnLoaded) OnLoaded(nullptr);
        });
        break;
      }
      case decode::Kind::Progress:
        call([this, p = e.percent] {
          if (OnProgress) OnProgress(picture::Stage::Running, p);
        });
        break;
      case decode::Kind::Done:
        pixels_ = std::move(e.pixels);
        previous_ = QImage();
        job_started_ = false;
        end_job();
        update();
        call([this] {
          if (OnProgress) OnProgress(picture::Stage::Ending, 100);
        });
        break;
      case decode::Kind::Failed: {
        const bool loaded = job_loaded_;
        const base::Error failure(e.failure);
        end_job();
        if (!loaded) {
          call([this, &failure] {
            if (!OnLoaded) throw failure;
            OnLoaded(std::make_exception_ptr(failure));
          });
        } else {
          call([this, &failure] {
            if (OnDecodeFailure) OnDecodeFailure(file_name_);
            throw failure;
          });
        }
        break;
      }
    }
  }
  if (first) std::rethrow_exception(first);
}

void PictureControl::paintEvent(QPaintEvent* e) {
  const QRect area = visible_part(this, e->rect());
  if (area.isEmpty()) return;
  if (!pixels_) {
    if (previous_.isNull()) return;
    // The previous picture, scaled to cover what shows of this one, its middle kept.
    const QRect seen = visible_part(this, rect());
    QSize cover = previous_.size().scaled(seen.size(), Qt::KeepAspectRatioByExpanding);
    QRect target(QPoint(), cover);
    target.moveCenter(seen.center());
    QPainter painter(this);
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, previous_);
    return;
  }
  QPainter painter(this);
  painter.drawImage(area.topLeft(), as_image(pixels_), area);
}

void PictureControl::mousePressEvent(QMouseEvent* e) { Mouse.press(e); }

void PictureControl::mouseMoveEvent(QMouseEvent* e) { Mouse.move(e); }

void PictureControl::mouseReleaseEvent(QMouseEvent* e) { Mouse.release(e); }

}  // namespace gui
