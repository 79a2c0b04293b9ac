#pragma once
// An off-screen bitmap with the classic raster canvas: a line's end point is not painted, a
// rectangle covers left..right-1 and top..bottom-1 with the pen on that outline, and text is
// drawn without antialiasing so every pixel keeps a palette colour.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

enum class TBrushStyle { Solid, Clear };

class TCanvas {
public:
    explicit TCanvas(QSize Size, QColor Fill = Qt::white);

    void SetPen(QColor Color, int Width = 1);
    void SetBrush(QColor Color, TBrushStyle Style = TBrushStyle::Solid);
    // Size in points at 96 DPI, as the font dialogs of the original platform count them.
    void SetFont(const QString& Name, int Points, bool Bold, bool Italic, QColor Color);
    // A font whose cell (ascent plus descent) is at most CellHeight pixels.
    void SetFontCellHeight(const QString& Name, int CellHeight, bool Bold, bool Italic,
                           QColor Color);

    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Rectangle(int Left, int Top, int Right, int Bottom);
    void Ellipse(int Left, int Top, int Right, int Bottom);
    void SetPixel(int X, int Y, QColor Color);
    QColor Pixel(int X, int Y) const;
    void TextOut(int X, int Y, const QString& Text);
    int TextWidth(const QString& Text) const;
    int TextHeight(const QString& Text) const;
    const QFont& Font() const { return Font_; }

    // Pixels of this colour become fully transparent in Image().
    void SetTransparentColor(std::optional<QColor> Color);
    // The bitmap as drawn, the transparent colour (if any) made see-through.
    QImage Image() const;
    // The bitmap as drawn, every colour kept.
    const QImage& Bitmap() const { return Bitmap_; }

private:
    void PreparePainter(QPainter& Painter) const;
    void DrawThinLine(QPoint From, QPoint To);

    QImage Bitmap_;
    QColor PenColor_ = Qt::black;
    int PenWidth_ = 1;
    QColor BrushColor_ = Qt::white;
    TBrushStyle BrushStyle_ = TBrushStyle::Solid;
    QFont Font_;
    QColor FontColor_ = Qt::black;
    QPoint PenPos_;
    std::optional<QColor> Transparent_;
};

// A copy of Image in which every pixel of Key is fully transparent.
QImage KeyedTransparent(const QImage& Image, QColor Key);

// Registers the Debian look-alikes for the font names the views ask for; fontconfig's own
// substitution normally already does this, the table covers platforms without it.
void RegisterFontSubstitutes();
