#include "gui/application.h"

#include <cxxabi.h>

#include <QApplication>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QPointer>
#include <QSettings>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <utility>

#include "base/cp932.h"
#include "base/error.h"
#include "gui/message_box.h"
#include "gui/session_end.h"
#include "gui/text.h"
#include "platform/paths.h"

namespace gui {

namespace {

Application* the_app = nullptr;
std::string app_title;
std::vector<std::string> app_arguments;

// Ends a modal loop when its window is closed: a hide by the program (close() hides the
// window) or the window's destruction. A hide the window system reports on its own, as
// when the window is minimised, is no close.
class HideWatcher : public QObject {
 public:
  HideWatcher(QWidget* w, QEventLoop* loop) : w_(w), loop_(loop) { w_->installEventFilter(this); }
  ~HideWatcher() override {
    if (w_) w_->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == w_ && ((e->type() == QEvent::Hide && !e->spontaneous()) || e->type() == QEvent::Destroy)) loop_->quit();
    return false;
  }

 private:
  QPointer<QWidget> w_;
  QEventLoop* loop_;
};

// What Qt's Japanese catalogue leaves out: the type a file chooser's list gives a folder.
class CatalogueGaps : public QTranslator {
 public:
  QString translate(const char* context, const char* source, const char* /*disambiguation*/, int /*n*/) const override {
    static const std::pair<const char*, const char*> texts[] = {
        {"Folder", "フォルダ"}, {"Drive", "ドライブ"}, {"Shortcut", "ショートカット"}, {"Unknown", "不明"}};
    if (std::strcmp(context, "QAbstractFileIconProvider") != 0) return {};
    for (const auto& [english, japanese] : texts)
      if (std::strcmp(source, english) == 0) return qstr(base::sj(japanese));
    return {};
  }
  bool isEmpty() const override { return false; }
};

}  // namespace

void place_qt_settings(bool make) {
  std::string folder = platform::user_config_folder();
  if (folder.empty()) return;
  if (make && platform::settings_folder_is_safe(folder)) static_cast<void>(platform::make_folders(folder));
  // Qt replaces its file whole, through a link of that name too: in a folder another user
  // could change, theirs would choose which file of the user's is replaced. Under a file
  // nothing can be made, not even by root: Qt then keeps nothing, as the settings do.
  if (!platform::settings_folder_is_safe(folder)) folder = "/dev/null/pomurika";
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, qstr(folder));
}

Application::Application(int argc, char** argv) {
  app_arguments.assign(argv, argv + argc);
  qt_argv_[0] = argc > 0 ? argv[0] : nullptr;
  qt_argc_ = qt_argv_[0] ? 1 : 0;
  place_qt_settings(false);
  if (!QCoreApplication::instance()) qt_ = std::make_unique<QApplication>(qt_argc_, qt_argv_);
  // The program speaks Japanese whatever the locale, so Qt's own texts (the choosers, an
  // edit's context menu) do too; a missing catalogue leaves them all in English. The
  // catalogue, installed last, is asked first.
  qt_catalogue_ = std::make_unique<QTranslator>();
  if (qt_catalogue_->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    catalogue_gaps_ = std::make_unique<CatalogueGaps>();
    QCoreApplication::installTranslator(catalogue_gaps_.get());
    QCoreApplication::installTranslator(qt_catalogue_.get());
  }
  the_app = this;
  // Windows come and go during the modal life; only the end request ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  session_end_ = std::make_unique<SessionEnd>([this] { return in_message_loop_; });
  connect(session_end_.get(), &SessionEnd::session_ends, this, &Application::session_ends);
}

Application::~Application() {
  session_end_.reset();
  the_app = nullptr;
}

Application& Application::instance() { return *the_app; }

bool Application::session_is_ending() { return the_app && the_app->session_end_->ending(); }

bool Application::end_of_session_pending() { return SessionEnd::signalled() || session_is_ending(); }

const std::vector<std::string>& Application::arguments() { return app_arguments; }

const std::string& Application::Title() { return app_title; }

void Application::SetTitle(const std::string& title_cp932) { app_title = title_cp932; }

void Application::clear_end_request() {
  terminated_ = false;
  session_end_->clear();
}

void Application::Terminate() {
  terminated_ = true;
  for (QEventLoop* loop : modal_loops_) loop->exit(mrCancel);
  if (in_message_loop_) QCoreApplication::exit(0);
}

int Application::run_modal(QWidget* w, bool show_now) {
  if (terminated_) return mrCancel;
  QEventLoop loop;
  HideWatcher watcher(w, &loop);
  const QPointer<QWidget> alive(w);  // the run also ends when the window is destroyed
  modal_loops_.push_back(&loop);
  if (show_now) w->show();
  loop.exec();
  modal_loops_.erase(std::find(modal_loops_.begin(), modal_loops_.end(), &loop));
  if (alive) alive->hide();
  return terminated_ ? mrCancel : mrNone;
}

void Application::Run() {
  if (terminated_) return;
  in_message_loop_ = true;
  QApplication::exec();
  in_message_loop_ = false;
}

void report_exception(const std::exception_ptr& e) noexcept {
  try {
    try {
      std::rethrow_exception(e);
    } catch (const base::Error& error) {
      failure_report(error.message());
    } catch (const std::exception& error) {
      failure_report(sjstr(QString::fromLocal8Bit(error.what())));
    } catch (...) {
      // Neither ours nor the library's: still a failure the user must see, named by its
      // type for whoever reads the report.
      const std::type_info* type = abi::__cxa_current_exception_type();
      int status = 0;
      std::unique_ptr<char, decltype(&std::free)> name(
          type ? abi::__cxa_demangle(type->name(), nullptr, nullptr, &status) : nullptr, &std::free);
      std::string message = base::sj("不明な例外");
      if (name) message.append(" (").append(name.get()).append(")");
      failure_report(message);
    }
  } catch (...) {
    // Nothing may unwind into the event loop, not even a failure to report.
  }
}

}  // namespace gui
