#include "Canvas.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>

void RegisterFontSubstitutes() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        // Only consulted when the named family itself is missing.
        QFont::insertSubstitutions(QStringLiteral("Comic Sans MS"), {QStringLiteral("Comic Neue")});
        QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")});
    });
}

namespace {
QFont MakeFont(const QString& Name, int PixelSize, bool Bold, bool Italic) {
    RegisterFontSubstitutes();
    QFont Font(Name);
    Font.setPixelSize(std::max(1, PixelSize));
    Font.setBold(Bold);
    Font.setItalic(Italic);
    Font.setStyleStrategy(QFont::NoAntialias);
    Font.setHintingPreference(QFont::PreferFullHinting);
    return Font;
}
} // namespace

TCanvas::TCanvas(QSize Size, QColor Fill)
    : Bitmap_(Size.expandedTo(QSize(1, 1)), QImage::Format_RGB32) {
    Bitmap_.fill(Fill);
    Font_ = MakeFont(QStringLiteral("Arial"), 13, false, false);
}

void TCanvas::SetPen(QColor Color, int Width) {
    PenColor_ = Color;
    PenWidth_ = std::max(1, Width);
}

void TCanvas::SetBrush(QColor Color, TBrushStyle Style) {
    BrushColor_ = Color;
    BrushStyle_ = Style;
}

void TCanvas::SetFont(const QString& Name, int Points, bool Bold, bool Italic, QColor Color) {
    Font_ = MakeFont(Name, static_cast<int>(std::lround(Points * 96.0 / 72.0)), Bold, Italic);
    FontColor_ = Color;
}

void TCanvas::SetFontCellHeight(const QString& Name, int CellHeight, bool Bold, bool Italic,
                                QColor Color) {
    int Size = std::max(1, CellHeight);
    Font_ = MakeFont(Name, Size, Bold, Italic);
    while (Size > 1 && QFontMetrics(Font_).height() > CellHeight)
        Font_ = MakeFont(Name, --Size, Bold, Italic);
    FontColor_ = Color;
}

void TCanvas::PreparePainter(QPainter& Painter) const {
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setRenderHint(QPainter::TextAntialiasing, false);
    QPen Pen(PenColor_);
    // A flat cap leaves the end point unpainted; a width of 1 stays a cosmetic pixel line.
    Pen.setWidth(PenWidth_);
    Pen.setCapStyle(Qt::FlatCap);
    Pen.setJoinStyle(Qt::MiterJoin);
    Painter.setPen(Pen);
}

void TCanvas::MoveTo(int X, int Y) {
    PenPos_ = QPoint(X, Y);
}

void TCanvas::LineTo(int X, int Y) {
    const QPoint To(X, Y);
    if (To == PenPos_)
        return;
    if (PenWidth_ == 1) {
        DrawThinLine(PenPos_, To);
    } else {
        QPainter Painter(&Bitmap_);
        PreparePainter(Painter);
        Painter.drawLine(PenPos_, To);
    }
    PenPos_ = To;
}

// Bresenham from From towards To, To itself left out whichever way the line runs (the
// painter's own stroker leaves out the start of lines that run up or left). At step K along
// the longer axis the shorter one has moved floor((2 * Minor * K + Major) / (2 * Major)), so
// the walk can begin at the first step over the bitmap and end at the last: the pixels are
// those of the whole walk, and a line far off the bitmap costs nothing.
void TCanvas::DrawThinLine(QPoint From, QPoint To) {
    const std::int64_t Dx = std::int64_t{To.x()} - From.x();
    const std::int64_t Dy = std::int64_t{To.y()} - From.y();
    const bool XMajor = std::abs(Dx) >= std::abs(Dy);
    const std::int64_t Major = XMajor ? std::abs(Dx) : std::abs(Dy);
    const std::int64_t Minor = XMajor ? std::abs(Dy) : std::abs(Dx);
    const std::int64_t MajorStep = (XMajor ? Dx : Dy) < 0 ? -1 : 1;
    const std::int64_t MinorStep = (XMajor ? Dy : Dx) < 0 ? -1 : 1;
    const std::int64_t MajorStart = XMajor ? From.x() : From.y();
    const std::int64_t MinorStart = XMajor ? From.y() : From.x();
    const std::int64_t MajorSize = XMajor ? Bitmap_.width() : Bitmap_.height();
    if (Major == 0)
        return;

    // Steps whose coordinate on the longer axis lies on the bitmap; the end point is no step.
    std::int64_t First = MajorStep > 0 ? -MajorStart : MajorStart - (MajorSize - 1);
    std::int64_t Last = MajorStep > 0 ? MajorSize - 1 - MajorStart : MajorStart;
    First = std::max<std::int64_t>(First, 0);
    Last = std::min(Last, Major - 1);
    if (First > Last)
        return;

    // The shorter axis's offset at First and the remainder that carries it on; both factors
    // are below 2^32, so the product fits 64 unsigned bits.
    const std::uint64_t Product =
        static_cast<std::uint64_t>(Minor) * static_cast<std::uint64_t>(First);
    const auto UMajor = static_cast<std::uint64_t>(Major);
    auto Offset = static_cast<std::int64_t>(Product / UMajor);
    std::int64_t Rem = 2 * static_cast<std::int64_t>(Product % UMajor) + Major;
    if (Rem >= 2 * Major) {
        Rem -= 2 * Major;
        ++Offset;
    }

    const QRgb Rgb = PenColor_.rgb();
    for (std::int64_t K = First; K <= Last; ++K) {
        const std::int64_t M = MajorStart + MajorStep * K;
        const std::int64_t N = MinorStart + MinorStep * Offset;
        const std::int64_t X = XMajor ? M : N;
        const std::int64_t Y = XMajor ? N : M;
        if (X >= 0 && Y >= 0 && X < Bitmap_.width() && Y < Bitmap_.height())
            reinterpret_cast<QRgb*>(Bitmap_.scanLine(static_cast<int>(Y)))[X] = Rgb;
        Rem += 2 * Minor;
        if (Rem >= 2 * Major) {
            Rem -= 2 * Major;
            ++Offset;
        }
    }
}

void TCanvas::Rectangle(int Left, int Top, int Right, int Bottom) {
    if (Right <= Left || Bottom <= Top)
        return;
    QPainter Painter(&Bitmap_);
    if (BrushStyle_ == TBrushStyle::Solid)
        Painter.fillRect(QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1)), BrushColor_);
    const int W = std::min(PenWidth_, std::min(Right - Left, Bottom - Top));
    Painter.fillRect(QRect(Left, Top, Right - Left, W), PenColor_);
    Painter.fillRect(QRect(Left, Bottom - W, Right - Left, W), PenColor_);
    Painter.fillRect(QRect(Left, Top, W, Bottom - Top), PenColor_);
    Painter.fillRect(QRect(Right - W, Top, W, Bottom - Top), PenColor_);
}

void TCanvas::Ellipse(int Left, int Top, int Right, int Bottom) {
    if (Right - Left < 2 || Bottom - Top < 2)
        return;
    QPainter Painter(&Bitmap_);
    PreparePainter(Painter);
    QPen Pen = Painter.pen();
    Pen.setCapStyle(Qt::SquareCap);
    Painter.setPen(Pen);
    if (BrushStyle_ == TBrushStyle::Solid)
        Painter.setBrush(BrushColor_);
    // Aliased outlines are painted right and below the path, so the box loses one pixel.
    Painter.drawEllipse(QRect(Left, Top, Right - Left - 1, Bottom - Top - 1));
}

void TCanvas::SetPixel(int X, int Y, QColor Color) {
    if (Bitmap_.valid(X, Y))
        Bitmap_.setPixelColor(X, Y, Color);
}

QColor TCanvas::Pixel(int X, int Y) const {
    return Bitmap_.valid(X, Y) ? Bitmap_.pixelColor(X, Y) : QColor();
}

void TCanvas::TextOut(int X, int Y, const QString& Text) {
    if (Text.isEmpty())
        return;
    QPainter Painter(&Bitmap_);
    Painter.setRenderHint(QPainter::TextAntialiasing, false);
    if (BrushStyle_ == TBrushStyle::Solid)
        Painter.fillRect(QRect(X, Y, TextWidth(Text), TextHeight(Text)), BrushColor_);
    Painter.setFont(Font_);
    Painter.setPen(FontColor_);
    Painter.drawText(QPoint(X, Y + QFontMetrics(Font_).ascent()), Text);
}

int TCanvas::TextWidth(const QString& Text) const {
    return QFontMetrics(Font_).horizontalAdvance(Text);
}

int TCanvas::TextHeight(const QString&) const {
    return QFontMetrics(Font_).height();
}

void TCanvas::SetTransparentColor(std::optional<QColor> Color) {
    Transparent_ = Color;
}

QImage KeyedTransparent(const QImage& Image, QColor Key) {
    QImage Result = Image.convertToFormat(QImage::Format_ARGB32);
    const QRgb Rgb = Key.rgb() & 0xFFFFFFu;
    for (int Y = 0; Y < Result.height(); ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(Result.scanLine(Y));
        for (int X = 0; X < Result.width(); ++X)
            if ((Line[X] & 0xFFFFFFu) == Rgb)
                Line[X] = qRgba(0, 0, 0, 0);
    }
    return Result;
}

QImage TCanvas::Image() const {
    return Transparent_ ? KeyedTransparent(Bitmap_, *Transparent_) : Bitmap_;
}
