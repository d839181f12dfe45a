// The picture control: holds one loaded picture and draws it unscaled from the top-left.
// A JPEG picture is decoded at its first draw after the load, with progress reports.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gui/mouse_hooks.h"
#include "picture/picture.h"

namespace gui {

class PictureControl : public QWidget {
  Q_OBJECT

 public:
  explicit PictureControl(QWidget* parent);
  ~PictureControl() override;

  // Loads a picture file (CP932 path); only a successful load replaces the picture.
  // Takes the picture's size when both sides are above 0: the size it is shown at, shrunk
  // to fit when a bound is given. any_format: the decoder is chosen by the file's content,
  // among every format we decode (picture::Picture::Load). Raises base::Error.
  void LoadFromFile(const std::string& path_cp932, const picture::Fit& fit = {}, bool any_format = false);
  // The file of the shown picture; empty before the first load.
  const std::string& FileName() const { return file_name_; }

  // True once the shown picture's pixels are ready.
  bool decoded() const;
  // True when the control paints all of itself: the picture is decoded, or it waits for its
  // decoding while the previous picture stands in for it.
  bool covered() const;

  // Decoding progress: the stage and the percent done.
  std::function<void(picture::Stage stage, std::uint8_t percent)> OnProgress;
  // A decoding failed; its failure report follows.
  std::function<void(const std::string& path_cp932)> OnDecodeFailure;
  MouseHooks Mouse;
  // Milliseconds that pace the running reports; the steady clock when empty.
  std::function<std::uint64_t()> DecodeClock;

  // Decodes now if a draw is waiting for it (tests and the first draw use it).
  void decode_if_needed();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::unique_ptr<picture::Picture> picture_;
  std::string file_name_;
  // What showed of the previous picture, drawn in place of one that waits for its decoding,
  // so that a change of picture never shows an empty window. At most a screenful.
  QImage previous_;
  bool decode_posted_ = false;
  bool decoding_ = false;
};

// The part of w's rectangle that lies on some screen, in w's coordinates. Painting only
// there keeps a picture larger than the screen from costing a second full-size buffer.
QRect visible_part(const QWidget* w, const QRect& r);

}  // namespace gui
