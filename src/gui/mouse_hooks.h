// Mouse handlers of a control: button and position relative to the control. An error a
// handler raises becomes the failure report.
#pragma once

#include <QMouseEvent>
#include <functional>

#include "gui/application.h"

namespace gui {

struct MouseHooks {
  std::function<void(Qt::MouseButton, QPoint)> OnMouseDown, OnMouseUp;
  std::function<void(QPoint)> OnMouseMove;

  void press(QMouseEvent* e) const { call(OnMouseDown, e); }
  void release(QMouseEvent* e) const { call(OnMouseUp, e); }
  void move(QMouseEvent* e) const {
    if (OnMouseMove) guarded([&] { OnMouseMove(e->position().toPoint()); });
    e->accept();
  }

 private:
  static void call(const std::function<void(Qt::MouseButton, QPoint)>& f, QMouseEvent* e) {
    if (f) guarded([&] { f(e->button(), e->position().toPoint()); });
    e->accept();
  }
};

}  // namespace gui
