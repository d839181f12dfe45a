// The settings holder's creation handler: the program's whole interactive life
// (start-up, the picture window's modal run, the final save). It lives here, above the
// forms, because the holder's data sit in a layer below them.
#pragma once

#include "settings/formMain.h"

void FormCreate(TMainForm& holder);
