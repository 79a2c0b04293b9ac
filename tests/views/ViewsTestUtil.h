/*
 * Builds byte results from mebibytes and packages with fixed prices, and turns image pixels into
 * letters, so that drawing tests compare rows and columns as text and keep the picture of a failed
 * test.
 */
#pragma once
// Small helpers shared by the view suites.

#include <QDir>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ViewsCompose.h"

// 2^20 bytes: ResultOfMB(1.5) gives 1572864 download bytes.
inline constexpr double MB = 1048576.0;

inline TThreadResult ResultOfMB(double DownloadMB, double UploadMB = 0) {
    TThreadResult R;
    R.DownloadBytes = DownloadMB * MB;
    R.UploadBytes = UploadMB * MB;
    return R;
}

// Always named "Paket 500 MB" and marked valid; only the blocks, the fair-play flag and the two
// prices vary.
inline TIniPackage Package(std::int32_t Limit, std::int32_t Extra, bool FairPlay = false,
                           std::int32_t LimitPrice = 149, std::int32_t ExtraPrice = 20) {
    TIniPackage P;
    P.Name = QStringLiteral("Paket 500 MB");
    P.LimitBlock = Limit;
    P.LimitPrice = LimitPrice;
    P.ExtraBlock = Extra;
    P.ExtraPrice = ExtraPrice;
    P.ExtraFairPlay = FairPlay;
    P.Valid = true;
    return P;
}

// One letter per pixel, for comparing pixel rows with a readable picture.
inline char PixelLetter(QRgb Pixel) {
    static const std::map<QRgb, char> Letters{
        {qRgb(0, 0, 0), 'k'},     {qRgb(255, 255, 255), 'w'}, {qRgb(0, 128, 0), 'g'},
        {qRgb(128, 0, 0), 'm'},   {qRgb(0, 255, 0), 'l'},     {qRgb(255, 0, 0), 'r'},
        {qRgb(255, 255, 0), 'y'}, {qRgb(255, 0, 255), '.'},   {qRgb(128, 128, 128), 'a'},
        {qRgb(0, 0, 255), 'b'},   {qRgb(0, 0, 128), 'n'},     {qRgb(192, 192, 192), 's'}};
    // A fully transparent pixel reads as '.', the same letter as magenta.
    if (qAlpha(Pixel) == 0)
        return '.';
    // Alpha is forced to 0xFF because the qRgb keys are opaque, so a partly transparent pixel of a
    // listed colour still matches; any other colour gives '?'.
    const auto It = Letters.find(Pixel | 0xFF000000u);
    return It == Letters.end() ? '?' : It->second;
}

inline std::string PixelRow(const QImage& Image, int Y) {
    std::string Row;
    for (int X = 0; X < Image.width(); ++X)
        Row += PixelLetter(Image.pixel(X, Y));
    return Row;
}

inline std::string PixelColumn(const QImage& Image, int X) {
    std::string Column;
    for (int Y = 0; Y < Image.height(); ++Y)
        Column += PixelLetter(Image.pixel(X, Y));
    return Column;
}

// A failing drawing test leaves its picture behind for a person to look at.
inline void SaveOnFailure(const QImage& Image, const QString& Name) {
    // HasFailure covers only the current test's failures so far, so this belongs after its checks.
    if (::testing::Test::HasFailure()) {
        const QString Path = QDir::temp().filePath(QStringLiteral("kavrilo-") + Name + ".png");
        Image.save(Path);
        ADD_FAILURE() << "picture saved to " << Path.toStdString();
    }
}
