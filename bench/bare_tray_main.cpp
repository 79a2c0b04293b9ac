// The start-up and idle peer: a bare Qt program with nothing but a tray icon, showing what
// Qt and the tray protocol cost before any of the program's own work.

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QImage Image(16, 16, QImage::Format_ARGB32);
    Image.fill(Qt::darkGreen);
    QSystemTrayIcon Icon(QIcon(QPixmap::fromImage(Image)));
    Icon.setToolTip(QStringLiteral("bare tray"));
    Icon.show();
    return QApplication::exec();
}
