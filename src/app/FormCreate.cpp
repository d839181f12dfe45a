// The settings holder's creation handler: the program's whole interactive life.
#include <memory>

#include "app/formMain.h"
#include "core/unitCommon.h"
#include "gui/application.h"
#include "platform/system.h"
#include "ui/formImage.h"

void TMainForm::FormCreate() {
  RandSeed = platform::system().tick_count();
  LoadSettings();
  {
    auto window = std::make_unique<TImageForm>(this);
    ImageForm = window.get();
    ImageForm->ShowModal();
  }
  ImageForm = nullptr;
  SaveSettings();
  gui::Application::instance().terminate();
}
