#include "app/program.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "app/FormCreate.h"
#include "app/command_line.h"
#include "base/cp932.h"
#include "core/unitCommon.h"
#include "core/warnings.h"
#include "decode/launcher.h"
#include "gui/activation.h"
#include "gui/application.h"
#include "gui/busy.h"
#include "gui/font.h"
#include "gui/icon.h"
#include "gui/message_box.h"
#include "gui/session_end.h"
#include "platform/instance_guard.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "settings/formMain.h"
#include "ui/formImage.h"

namespace {

// The window places itself and is dragged by its own code, which native Wayland does
// not allow: with an X display (XWayland on a Wayland desktop) X11 is used, also when
// the environment asks every program for Wayland. Another platform named explicitly
// (offscreen, vnc, ...) stays. False when there is no display to show a window on.
bool ChooseDisplayPlatform() {
  const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
  const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  const bool wants_wayland = chosen.startsWith("wayland");
  if (!chosen.isEmpty() && !wants_wayland && !chosen.startsWith("xcb")) return true;
  if (x11 && (chosen.isEmpty() || wants_wayland)) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
    return true;
  }
  return chosen.startsWith("xcb") ? x11 : wayland;
}

// Brings an open box or dialog forward, which the windows behind it wait for; false when
// none is open.
bool RaiseModalWindow() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) return false;
  modal->raise();
  modal->activateWindow();
  return true;
}

// At the end of the session no box can be shown: a failure goes to stderr, which the
// session's log keeps, with the file and the reason of a failed save; status 1.
int TellAtSessionEnd(const std::exception_ptr& e) {
  std::string line = "pomurika: ";
  try {
    std::rethrow_exception(e);
  } catch (const SaveSettingsError& error) {
    const std::error_code& cause = error.cause();
    line.append(base::to_utf8_lossy(error.message())).append(": ").append(cause.message());
    if (const char* name = strerrorname_np(cause.value())) line.append(" (").append(name).append(")");
  } catch (const base::Error& error) {
    line.append(base::to_utf8_lossy(error.message()));
  } catch (const std::exception& error) {
    line.append(error.what());
  } catch (...) {
    line.append("unknown failure");
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  return 1;
}

// The display gone, Qt ends the process with exit() in the middle of its event handling: the
// settings are saved from there as the holder keeps them, while the picture window exists
// (read, and not yet saved at the end). No Qt object is touched.
void save_when_the_display_goes() {
  if (!MainForm || !ImageForm) return;
  try {
    SaveSettings();
  } catch (...) {
    TellAtSessionEnd(std::current_exception());
  }
}

}  // namespace

int run_program(int argc, char** argv) {
  if (auto status = answer_info_option(argc, argv, std::cout)) return *status;
  if (!ChooseDisplayPlatform()) {
    std::fputs("pomurika: no display to show the window on (DISPLAY is not set)\n", stderr);
    return 1;
  }
  const std::string name = platform::guard_name(platform::system().executable_path());
  platform::InstanceGuard guard(name);
  if (guard.state() == platform::InstanceGuard::State::HeldElsewhere) {
    // "Open with" and a start with a picture while one runs: the running one shows it.
    // No Qt application: this start shows nothing, and ends at once.
    gui::ActivationChannel::activate_running_instance(guard.folder(), name, argc > 1 ? argv[1] : "");
    return 0;
  }
  // Ended before anything was read: nothing to save.
  if (gui::SessionEnd::signalled()) return 0;
  // Before the first thread: the launcher of the decoder processes is forked from here.
  decode::Launcher::start();
  gui::FontConfigPreload fonts;
  gui::Application app(argc, argv);
  const std::string title = base::sj("ポムリカ for Windows");
  if (guard.state() == platform::InstanceGuard::State::Failed) {
    if (!guard.problem().empty()) std::fprintf(stderr, "pomurika: %s\n", guard.problem().c_str());
    fonts.wait();
    gui::error_box(base::sj("ﾌﾟﾛｸﾞﾗﾑを起動できません。"));
    return 0;
  }

  app.SetTitle(title);
  gui::ActivationChannel activation;
  activation.listen(guard.folder(), name);
  QApplication::setWindowIcon(gui::application_icon());
  gui::install_font_substitutions();
  // A box draws text: the font configuration first.
  struct BoxWarnings : WarningSink {
    gui::FontConfigPreload& fonts;
    explicit BoxWarnings(gui::FontConfigPreload& f) : fonts(f) {}
    void Warning(const std::string& message) override {
      fonts.wait();
      gui::warning_box(message);
    }
  } warnings(fonts);
  SetWarningSink(&warnings);
  QObject::connect(&activation, &gui::ActivationChannel::activation_requested, [] {
    if (!RaiseModalWindow() && ImageForm) ImageForm->BringToFront();
  });
  // A handed-over file is taken as a drop. Behind a box or the options dialog, where the
  // window takes no drop either, the modal window comes forward and the file is not opened.
  QObject::connect(&activation, &gui::ActivationChannel::file_handed_over, [](const QByteArray& bytes) {
    const std::string file = platform::cut_dropped_name(platform::system_name(bytes.toStdString()));
    gui::post([file] {
      if (!RaiseModalWindow() && ImageForm) ImageForm->FormDropFiles(file);
    });
  });
  // The end of the session saves once, as the exit command does, and ends.
  QObject::connect(&app, &gui::Application::session_ends, [&app] { app.Terminate(); });

  if (gui::Application::end_of_session_pending()) return 0;
  TMainForm holder;
  MainForm = &holder;
  int status = 0;
  try {
    const gui::SaveAtDisplayLoss display_loss(save_when_the_display_goes);
    // The settings are read and the first picture's decoding begun while the font configuration
    // still loads.
    FormCreate(holder, [&fonts] { fonts.wait(); });
  } catch (...) {
    fonts.wait();
    if (gui::Application::session_is_ending())
      status = TellAtSessionEnd(std::current_exception());
    else
      gui::report_exception(std::current_exception());
    // After a failed load or a failed final save there is nothing left to run.
    app.Terminate();
  }
  app.Run();
  MainForm = nullptr;
  SetWarningSink(nullptr);
  activation.close();  // while the guard still says the socket is ours
  guard.release();
  return status;
}
