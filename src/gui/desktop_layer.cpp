#include "gui/desktop_layer.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gui {

namespace {

// The conventions used (EWMH): a window of type _NET_WM_WINDOW_TYPE_DESKTOP is stacked below
// every other window and survives "show desktop"; the states add what a window manager that
// ignores the type still honours (below, sticky, no task bar or pager entry), and
// _NET_WM_DESKTOP 0xFFFFFFFF puts it on every workspace. Window managers read the type only when
// they take a window on, so a shown window is withdrawn and mapped again to change it: the new
// manners are written and the window mapped once the manager has let it go, which its events
// tell (or after a second without an answer), never by waiting on the window's thread.

constexpr xcb_window_t kNoWindow = 0;
constexpr xcb_atom_t kNoAtom = 0;

struct Free {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Free>;

class X11 {
 public:
  X11(xcb_connection_t* c, xcb_window_t w) : c_(c), w_(w) {
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, w_), nullptr));
    root_ = tree ? tree->root : kNoWindow;
  }

  xcb_atom_t atom(const char* name) {
    static std::map<std::string, xcb_atom_t> known;
    if (const auto found = known.find(name); found != known.end()) return found->second;
    const Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    const xcb_atom_t a = r ? r->atom : kNoAtom;
    if (a != kNoAtom) known.emplace(name, a);
    return a;
  }

  std::vector<xcb_atom_t> atoms(const char* property) {
    const Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, w_, atom(property), XCB_ATOM_ATOM, 0, 64), nullptr));
    if (!r || r->format != 32 || r->type != XCB_ATOM_ATOM) return {};
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
    return {data, data + r->value_len};
  }

  void set_atoms(const char* property, const std::vector<xcb_atom_t>& values) {
    if (values.empty()) {
      xcb_delete_property(c_, w_, atom(property));
      return;
    }
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w_, atom(property), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
  }

  void set_every_desktop(bool on) {
    const std::uint32_t all = 0xFFFFFFFF;
    if (on)
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w_, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &all);
    else
      xcb_delete_property(c_, w_, atom("_NET_WM_DESKTOP"));
  }

  // A window manager that follows EWMH names its check window on the root and on that window.
  bool manager_running() {
    auto check = [this](xcb_window_t on) -> xcb_window_t {
      const Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
          c_, xcb_get_property(c_, 0, on, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr));
      if (!r || r->format != 32 || r->value_len != 1) return kNoWindow;
      return *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
    };
    const xcb_window_t wm = check(root_);
    return wm != kNoWindow && check(wm) == wm;
  }

  bool mapped() {
    const Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w_), nullptr));
    return r && r->map_state != XCB_MAP_STATE_UNMAPPED;
  }

  // Withdraws the window (ICCCM: unmap, and a synthetic unmap notice to the root). The window
  // manager's answer comes as events: see let_go.
  void withdraw() {
    xcb_unmap_window(c_, w_);
    xcb_unmap_notify_event_t notice{};
    notice.response_type = XCB_UNMAP_NOTIFY;
    notice.event = root_;
    notice.window = w_;
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&notice));
    xcb_flush(c_);
  }

  void map() { xcb_map_window(c_, w_); }
  void flush() { xcb_flush(c_); }
  bool usable() const { return root_ != kNoWindow; }

  // Whether the window manager has let a withdrawn window go: back on the root, no WM_STATE
  // left but "withdrawn".
  bool let_go() {
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, w_), nullptr));
    if (!tree || tree->parent != root_) return false;
    const xcb_atom_t wm_state = atom("WM_STATE");
    const Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, w_, wm_state, wm_state, 0, 1), nullptr));
    return !r || r->value_len == 0 || *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get())) == 0;
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t w_;
  xcb_window_t root_ = kNoWindow;
};

}  // namespace

bool DesktopLayer::available() {
  return QGuiApplication::platformName() == QLatin1String("xcb") &&
         qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr;
}

DesktopLayer::DesktopLayer(QWidget* window) : QObject(window), window_(window) {
  window->installEventFilter(this);
  no_answer_.setSingleShot(true);
  no_answer_.setInterval(1000);
  connect(&no_answer_, &QTimer::timeout, this, &DesktopLayer::retake);
}

DesktopLayer::~DesktopLayer() {
  if (filtering_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void DesktopLayer::set(bool on) {
  on_ = on;
  apply(on ? Manners::Desktop : Manners::Ordinary);
}

void DesktopLayer::bring_to_front() {
  if (!window_) return;
  // Raising alone leaves a minimised window minimised.
  if (window_->isMinimized()) window_->showNormal();
  if (on_) {
    waiting_for_activation_ = true;
    apply(Manners::Front);
  }
  // A window manager activates only a window it has taken on: a withdrawn one once it is
  // mapped again.
  if (withdrawn_) {
    activate_when_mapped_ = true;
    return;
  }
  window_->raise();
  window_->activateWindow();
}

bool DesktopLayer::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if ((!withdrawn_ && !activate_when_mapped_) || !window_ || type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const auto w = static_cast<xcb_window_t>(window_->winId());
  switch (event->response_type & 0x7F) {
    case XCB_UNMAP_NOTIFY:
      if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window != w) return false;
      break;
    case XCB_REPARENT_NOTIFY:
      if (reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window != w) return false;
      break;
    case XCB_PROPERTY_NOTIFY:
      if (reinterpret_cast<const xcb_property_notify_event_t*>(event)->window != w) return false;
      break;
    case XCB_MAP_NOTIFY:
      if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window != w || withdrawn_) return false;
      // Once Qt has seen the map too.
      QTimer::singleShot(0, this, [this] {
        if (!activate_when_mapped_ || withdrawn_ || !window_) return;
        activate_when_mapped_ = false;
        window_->raise();
        window_->activateWindow();
      });
      return false;
    default:
      return false;
  }
  if (withdrawn_) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (X11(x11->connection(), w).let_go()) retake();
  }
  return false;
}

bool DesktopLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && applied_ == Manners::Front) {
    if (event->type() == QEvent::WindowActivate) {
      waiting_for_activation_ = false;
    } else if (event->type() == QEvent::WindowDeactivate && !waiting_for_activation_) {
      // Another window is in use: back to the desktop, once the event has been handled.
      QTimer::singleShot(0, this, [this] {
        if (on_ && applied_ == Manners::Front) apply(Manners::Desktop);
      });
    }
  }
  return QObject::eventFilter(watched, event);
}

void DesktopLayer::apply(Manners manners) {
  if (manners == applied_ || !window_) return;
  applied_ = manners;
  if (!available()) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  X11 x(x11->connection(), static_cast<xcb_window_t>(window_->winId()));
  if (!x.usable()) return;
  if (!original_saved_) {
    original_saved_ = true;
    original_type_ = x.atoms("_NET_WM_WINDOW_TYPE");
    original_state_ = x.atoms("_NET_WM_STATE");
  }
  // Withdrawn already: the manners of the moment are written when the window is taken back.
  if (withdrawn_) return;
  // Without a window manager nothing reads the properties now; one that starts later will.
  if (x.mapped() && x.manager_running()) {
    if (!filtering_) {
      QCoreApplication::instance()->installNativeEventFilter(this);
      filtering_ = true;
    }
    withdrawn_ = true;
    x.withdraw();
    no_answer_.start();
    return;
  }
  write_manners();
}

void DesktopLayer::retake() {
  if (!withdrawn_) return;
  withdrawn_ = false;
  no_answer_.stop();
  if (window_) write_manners(true);
}

void DesktopLayer::write_manners(bool map) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  X11 x(x11->connection(), static_cast<xcb_window_t>(window_->winId()));
  switch (applied_) {
    case Manners::Ordinary:
      x.set_atoms("_NET_WM_WINDOW_TYPE", original_type_);
      x.set_atoms("_NET_WM_STATE", original_state_);
      x.set_every_desktop(false);
      break;
    case Manners::Desktop:
      x.set_atoms("_NET_WM_WINDOW_TYPE", {x.atom("_NET_WM_WINDOW_TYPE_DESKTOP")});
      x.set_atoms("_NET_WM_STATE", {x.atom("_NET_WM_STATE_BELOW"), x.atom("_NET_WM_STATE_STICKY"),
                                    x.atom("_NET_WM_STATE_SKIP_TASKBAR"), x.atom("_NET_WM_STATE_SKIP_PAGER")});
      x.set_every_desktop(true);
      break;
    case Manners::Front:
      // An ordinary window for the moment, still out of the task bar and on every workspace.
      x.set_atoms("_NET_WM_WINDOW_TYPE", {x.atom("_NET_WM_WINDOW_TYPE_NORMAL")});
      x.set_atoms("_NET_WM_STATE", {x.atom("_NET_WM_STATE_STICKY"), x.atom("_NET_WM_STATE_SKIP_TASKBAR"),
                                    x.atom("_NET_WM_STATE_SKIP_PAGER")});
      x.set_every_desktop(true);
      break;
  }
  if (map) x.map();
  x.flush();
}

}  // namespace gui
