// The floor of a Qt 6 Widgets program that shows a picture: the file read by Qt's own image
// reader and shown in a frameless window of its size at 0,0, nothing else.
// Usage: qt_floor FILE
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const QImage image(QString::fromLocal8Bit(argv[1]));
  if (image.isNull()) return 1;
  QLabel label;
  label.setWindowFlags(Qt::FramelessWindowHint);
  label.setPixmap(QPixmap::fromImage(image));
  label.setGeometry(0, 0, image.width(), image.height());
  label.show();
  return QApplication::exec();
}
