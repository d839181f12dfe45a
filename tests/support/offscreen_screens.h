// Screens of Qt's offscreen platform set up by a test: added, removed and resized while the
// program runs, with the signals a real display sends. Restores the screens it found when it goes.
#pragma once

#include <qpa/qplatformnativeinterface.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QRect>
#include <QString>
#include <utility>
#include <vector>

namespace testing_support {

class OffscreenScreens {
 public:
  using Screen = std::pair<const char*, QRect>;  // name (its identity), geometry

  OffscreenScreens() {
    auto* native = QGuiApplication::platformNativeInterface();
    if (!native) return;
    get_ = reinterpret_cast<GetFn>(native->nativeResourceForIntegration("configuration"));
    set_ = reinterpret_cast<SetFn>(native->nativeResourceForIntegration("setConfiguration"));
    if (get_) saved_ = get_(native);
  }
  ~OffscreenScreens() {
    if (available()) set_(saved_, QGuiApplication::platformNativeInterface());
  }
  OffscreenScreens(const OffscreenScreens&) = delete;
  OffscreenScreens& operator=(const OffscreenScreens&) = delete;

  bool available() const { return get_ && set_; }

  // The screens from now on; the events are delivered before this returns.
  void Set(const std::vector<Screen>& screens) {
    QJsonArray list;
    for (const auto& [name, r] : screens)
      list.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name)},
                              {QStringLiteral("x"), r.x()},
                              {QStringLiteral("y"), r.y()},
                              {QStringLiteral("width"), r.width()},
                              {QStringLiteral("height"), r.height()}});
    QJsonObject config = saved_;
    config[QStringLiteral("screens")] = list;
    set_(config, QGuiApplication::platformNativeInterface());
    QCoreApplication::processEvents();
  }

 private:
  using GetFn = QJsonObject (*)(QPlatformNativeInterface*);
  using SetFn = void (*)(const QJsonObject&, QPlatformNativeInterface*);
  GetFn get_ = nullptr;
  SetFn set_ = nullptr;
  QJsonObject saved_;
};

}  // namespace testing_support
