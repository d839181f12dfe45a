#include "app/program.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "app/FormCreate.h"
#include "app/command_line.h"
#include "base/cp932.h"
#include "core/unitCommon.h"
#include "gui/application.h"
#include "gui/font.h"
#include "gui/icon.h"
#include "gui/message_box.h"
#include "platform/instance_guard.h"
#include "platform/system.h"
#include "settings/formMain.h"
#include "ui/formImage.h"

namespace {

// The window places itself and is dragged by its own code, which Wayland does not
// allow: use X11 (XWayland there) unless the user chose a platform.
void PreferX11(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
}

}  // namespace

int run_program(int argc, char** argv) {
  if (auto status = answer_info_option(argc, argv, std::cout)) return *status;
  PreferX11(argc, argv);
  gui::Application app(argc, argv);
  const std::string title = base::sj("ポムリカ for Windows");

  platform::InstanceGuard guard(platform::guard_name(platform::system().executable_path()));
  if (guard.state() == platform::InstanceGuard::State::HeldElsewhere) {
    gui::Application::activate_running_instance(title);
    return 0;
  }
  if (guard.state() == platform::InstanceGuard::State::Failed) {
    if (!guard.problem().empty()) std::fprintf(stderr, "pomurika: %s\n", guard.problem().c_str());
    gui::error_box(base::sj("ﾌﾟﾛｸﾞﾗﾑを起動できません。"));
    return 0;
  }

  app.set_title(title);
  QApplication::setWindowIcon(gui::application_icon());
  gui::install_font_substitutions();
  struct BoxWarnings : WarningSink {
    void Warning(const std::string& message) override { gui::warning_box(message); }
  } warnings;
  SetWarningSink(&warnings);
  QObject::connect(&app, &gui::Application::activation_requested, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      modal->raise();
      modal->activateWindow();
    } else if (ImageForm) {
      ImageForm->BringToFront();
    }
  });
  // The end of the session saves once, as the exit command does, and ends.
  QObject::connect(&app, &gui::Application::session_ends, [&app] { app.terminate(); });

  TMainForm holder;
  MainForm = &holder;
  try {
    FormCreate(holder);
  } catch (...) {
    gui::report_exception(std::current_exception());
    // After a failed load or a failed final save there is nothing left to run.
    app.terminate();
  }
  app.run_message_loop();
  MainForm = nullptr;
  SetWarningSink(nullptr);
  guard.release();
  return 0;
}
