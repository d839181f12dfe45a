// The settings holder's creation handler: the program's whole interactive life.
#include "app/FormCreate.h"

#include <memory>
#include <utility>

#include "core/unitCommon.h"
#include "gui/application.h"
#include "platform/system.h"
#include "settings/formMain.h"
#include "ui/formImage.h"

void FormCreate(TMainForm& holder, const std::function<void()>& before_windows) {
  RandSeed = platform::system().tick_count();
  // LoadSettings comes before the first window exists, so the window can be built on settings
  // already read.
  LoadSettings();
  TImageForm::FirstPicture first = TImageForm::begin_first_picture();
  if (before_windows) before_windows();
  {
    auto window = std::make_unique<TImageForm>(&holder, std::move(first));
    ImageForm = window.get();
    ImageForm->ShowModal();
  }
  // The window is already destroyed, so the pointer to it is dropped. A null ImageForm also keeps
  // save_when_the_display_goes from starting a second save while SaveSettings runs.
  ImageForm = nullptr;
  SaveSettings();
  gui::Application::instance().Terminate();
}
