// The application's icon, from the program's own resources.
#pragma once

#include <QIcon>

namespace gui {

// The icon at 16, 32 and 48 pixels: what title bars, task bars and window switchers draw.
// Every window sends each size to the X server, so larger ones (the desktop entry's theme
// icons serve menus and docks) are left out.
QIcon application_icon();

}  // namespace gui
