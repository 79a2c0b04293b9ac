// Saves what an X window shows as a PNG file, for scripts/screenshots.sh:
// kavrilo_grab_window WINDOW-ID FILE (the id in decimal or 0x hexadecimal).

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
    const QGuiApplication App(argc, argv);
    if (argc != 3) {
        std::fputs("usage: kavrilo_grab_window WINDOW-ID FILE\n", stderr);
        return 2;
    }
    bool Ok = false;
    const WId Window = QString::fromLocal8Bit(argv[1]).toULongLong(&Ok, 0);
    QScreen* Screen = QGuiApplication::primaryScreen();
    if (!Ok || Screen == nullptr) {
        std::fputs("kavrilo_grab_window: no window id or no screen\n", stderr);
        return 2;
    }
    const QPixmap Picture = Screen->grabWindow(Window);
    if (Picture.isNull() || !Picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "kavrilo_grab_window: cannot save %s\n", argv[2]);
        return 1;
    }
    return 0;
}
