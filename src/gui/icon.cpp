#include "gui/icon.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace gui {

QIcon application_icon() {
  QIcon icon;
  for (int size : {16, 32, 48}) {
    // Read as PNG by name: a reader left to find the format looks through every image
    // plug-in first, which costs a start more than the icon itself.
    QFile file(QStringLiteral(":/pomurika/icons/pomurika-%1.png").arg(size));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QImage image = QImage::fromData(file.readAll(), "PNG");
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace gui
