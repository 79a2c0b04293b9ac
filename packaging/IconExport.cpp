// Build helper: the program icon as PNG files for the hicolor theme, one per size the desktop
// asks for. Whole-number enlargements keep the pixel blocks sharp; other sizes are smoothed.

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    const QStringList Arguments = QCoreApplication::arguments();
    if (Arguments.size() != 3) {
        std::fputs("Usage: kavrilo-icon-export ICON OUTDIR\n", stderr);
        return 2;
    }
    const QImage Icon(Arguments[1]);
    if (Icon.isNull() || Icon.width() != Icon.height()) {
        std::fprintf(stderr, "kavrilo-icon-export: %s is no square image\n",
                     qPrintable(Arguments[1]));
        return 1;
    }
    for (const int Size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const bool Whole = Size % Icon.width() == 0;
        const QImage Scaled =
            Icon.convertToFormat(QImage::Format_ARGB32)
                .scaled(Size, Size, Qt::IgnoreAspectRatio,
                        Whole ? Qt::FastTransformation : Qt::SmoothTransformation);
        const QString Folder = QStringLiteral("%1/%2x%2/apps").arg(Arguments[2]).arg(Size);
        if (!QDir().mkpath(Folder) || !Scaled.save(Folder + QStringLiteral("/kavrilo.png"))) {
            std::fprintf(stderr, "kavrilo-icon-export: cannot write %s\n", qPrintable(Folder));
            return 1;
        }
    }
    return 0;
}
