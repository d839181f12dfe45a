// The settings holder's creation handler: the program's whole interactive life.
#include "app/FormCreate.h"

#include <memory>

#include "core/unitCommon.h"
#include "gui/application.h"
#include "platform/system.h"
#include "settings/formMain.h"
#include "ui/formImage.h"

void FormCreate(TMainForm& holder) {
  RandSeed = platform::system().tick_count();
  LoadSettings();
  {
    auto window = std::make_unique<TImageForm>(&holder);
    ImageForm = window.get();
    ImageForm->ShowModal();
  }
  ImageForm = nullptr;
  SaveSettings();
  gui::Application::instance().Terminate();
}
