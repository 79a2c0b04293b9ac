#include "Views.h"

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

} // namespace Views
