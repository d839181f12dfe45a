#include "gui/icon.h"

#include <QString>

namespace gui {

QIcon application_icon() {
  QIcon icon;
  for (int size : {16, 32, 48, 256})
    icon.addFile(QStringLiteral(":/pomurika/icons/pomurika-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace gui
