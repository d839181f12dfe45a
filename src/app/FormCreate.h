// The settings holder's creation handler: the program's whole interactive life
// (start-up, the picture window's modal run, the final save). It lives here, above the
// forms, because the holder's data sit in a layer below them.
#pragma once

#include <functional>

#include "settings/formMain.h"

// before_windows runs once the settings are read and the first picture's decoding has begun,
// before the first window is made.
void FormCreate(TMainForm& holder, const std::function<void()>& before_windows = {});
