#include "Views.h"

#include <QPixmap>

#include <mutex>

// Resources of a static library are not registered by themselves.
static void InitViewIcons() {
    static std::once_flag Once;
    std::call_once(Once, [] { Q_INIT_RESOURCE(icons); });
}

namespace Views {

namespace {
QImage LoadIcon(const QString& Name) {
    InitViewIcons();
    return QImage(QStringLiteral(":/icons/") + Name, "XPM").convertToFormat(QImage::Format_ARGB32);
}
} // namespace

QImage MainIcon() {
    return LoadIcon(QStringLiteral("MAINICON"));
}

QImage ProgressIcon(int Step) {
    if (Step < 0 || Step > 4)
        return {};
    return LoadIcon(QStringLiteral("_IconStat") + QString::number(Step));
}

QImage Enlarged(const QImage& Image, int Factor) {
    if (Image.isNull() || Factor < 1)
        return {};
    // By hand rather than QImage::scaled: any filtering or rounding would soften the blocks.
    const QImage Source = Image.convertToFormat(QImage::Format_ARGB32);
    QImage Big(Source.size() * Factor, QImage::Format_ARGB32);
    for (int Y = 0; Y < Big.height(); ++Y) {
        const auto* From = reinterpret_cast<const QRgb*>(Source.constScanLine(Y / Factor));
        auto* To = reinterpret_cast<QRgb*>(Big.scanLine(Y));
        for (int X = 0; X < Big.width(); ++X)
            To[X] = From[X / Factor];
    }
    return Big;
}

QIcon CrispIcon(const QImage& Image) {
    constexpr int LargestFactor = 4; // a 16 px icon up to 64 px, the most a tray host takes
    QIcon Icon;
    for (int Factor = 1; Factor <= LargestFactor; ++Factor)
        Icon.addPixmap(QPixmap::fromImage(Enlarged(Image, Factor)));
    return Icon;
}

} // namespace Views
