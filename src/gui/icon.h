// The application's icon, from the program's own resources.
#pragma once

#include <QIcon>

namespace gui {

// The icon at 16, 32, 48 and 256 pixels.
QIcon application_icon();

}  // namespace gui
