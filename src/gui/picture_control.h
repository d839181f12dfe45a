// The picture control: holds one loaded picture and draws it unscaled from the top-left.
// A JPEG picture is decoded at its first draw after the load, with progress reports.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gui/mouse_hooks.h"

namespace picture {
class Picture;
enum class Stage;
}  // namespace picture

namespace gui {

class PictureControl : public QWidget {
  Q_OBJECT

 public:
  explicit PictureControl(QWidget* parent);
  ~PictureControl() override;

  // Loads a picture file (CP932 path); only a successful load replaces the picture.
  // Takes the picture's size when both sides are above 0. Raises base::Error.
  void LoadFromFile(const std::string& path_cp932);

  // True once the shown picture's pixels are ready.
  bool decoded() const;

  // Decoding progress: the stage and the percent done.
  std::function<void(picture::Stage stage, std::uint8_t percent)> OnProgress;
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
  bool decode_posted_ = false;
  bool decoding_ = false;
};

// The part of w's rectangle that lies on some screen, in w's coordinates. Painting only
// there keeps a picture larger than the screen from costing a second full-size buffer.
QRect visible_part(const QWidget* w, const QRect& r);

}  // namespace gui
