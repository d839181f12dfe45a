// The picture control: holds one loaded picture and draws it unscaled from the top-left.
// Every picture is decoded in a decoder process of its own (decode/), never on the window's
// thread: a load starts it and returns, and the control takes the picture's size once the
// decoder has read its header, its pixels once it has decoded them.
#pragma once

#include <QImage>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "decode/job.h"
#include "gui/mouse_hooks.h"
#include "picture/pixels.h"

class QSocketNotifier;
class QTimer;

namespace gui {

// A load begun apart from any control: the start's first picture decodes while the rest of the
// start goes on, and the window's control takes it on once it exists.
struct StartedLoad {
  std::string path;  // CP932
  picture::Fit fit;
  bool any_format = false;
  std::unique_ptr<decode::Job> job;
  std::exception_ptr failure;  // choosing the decoder or opening the file failed
  std::chrono::steady_clock::time_point began;
};

class PictureControl : public QWidget {
  Q_OBJECT

 public:
  explicit PictureControl(QWidget* parent);
  ~PictureControl() override;

  // Starts loading a picture file (CP932 path). The decoder is chosen and the file opened here,
  // and their failures raise base::Error at once; the picture decodes in a decoder process,
  // shrunk to fit when a bound is given. any_format: the decoder is chosen by the file's content
  // (picture::open_picture). A load or decoding still under way is given up. OnLoaded follows.
  void LoadFromFile(const std::string& path_cp932, const picture::Fit& fit = {}, bool any_format = false);
  // Begins a load that LoadFromFile takes on later; a failure to begin waits there.
  static StartedLoad begin_load(const std::string& path_cp932, const picture::Fit& fit, bool any_format);
  // Takes on a begun load as LoadFromFile would have begun it: its failure raises here.
  void LoadFromFile(StartedLoad load);
  // The file of the shown picture; empty before the first load.
  const std::string& FileName() const { return file_name_; }
  // The day the shown picture was taken, as its decoder read it; none when its file gives none
  // (or before the first load). A new picture's comes with its size.
  const std::optional<picture::DateTaken>& DateTaken() const { return taken_; }

  // True while a decoder process works for the control.
  bool loading() const { return job_ != nullptr; }
  // True once the shown picture's pixels are ready.
  bool decoded() const { return static_cast<bool>(pixels_); }
  // True when the control paints all of itself: the picture is decoded, or it waits for its
  // decoding while the previous picture stands in for it.
  bool covered() const { return decoded() || !previous_.isNull(); }

  // The load is over. Without a failure, the new picture is the shown one and the control has
  // its size when both sides are above 0 (its pixels follow). With one, the shown picture is
  // as it was; the failure is raised by the control when no handler is set.
  std::function<void(std::exception_ptr failure)> OnLoaded;
  // Decoding progress: the stage and the percent done. Starting when the decoder begins,
  // Ending when it is over (100 after success, 0 after a failure or when it is given up).
  std::function<void(picture::Stage stage, std::uint8_t percent)> OnProgress;
  // The shown picture's decoding failed; its failure report follows.
  std::function<void(const std::string& path_cp932)> OnDecodeFailure;
  MouseHooks Mouse;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  // Takes what the decoder reported since the last time.
  void take_reports(std::vector<decode::Job::Event> events);
  // Ends the decoder process, closing its progress window.
  void end_job();

  std::unique_ptr<decode::Job> job_;
  std::deque<decode::Job::Event> waiting_;  // reports read, not yet taken
  bool taking_ = false;
  std::unique_ptr<QSocketNotifier> reports_;
  QTimer* deadline_ = nullptr;
  std::string job_file_;     // the file the decoder works on
  bool job_loaded_ = false;  // its header came: its picture is the shown one
  bool job_started_ = false;  // its progress has begun
  std::string file_name_;
  std::optional<picture::DateTaken> taken_;
  decode::SharedPixels pixels_;
  // What showed of the previous picture, drawn in place of one that waits for its decoding,
  // so that a change of picture never shows an empty window. At most a screenful.
  QImage previous_;
};

// The part of w's rectangle that lies on some screen, in w's coordinates. Painting only
// there keeps a picture larger than the screen from costing a second full-size buffer.
QRect visible_part(const QWidget* w, const QRect& r);

}  // namespace gui
