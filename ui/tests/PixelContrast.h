#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <map>

// Contrast measured on rendered pixels: what lies behind is the most common
// colour of a region, the ink the pixels that stand out from it.
namespace pixel_contrast {

QColor MostCommonColour(const QImage& image, const QRect& region);

struct Ink {
    double strongest = 1.0;  // the highest contrast of any pixel against the background
    int pixels = 0;          // how many pixels reach `ratio`
};
Ink InkAgainst(const QImage& image, const QRect& region, const QColor& background, double ratio);

// Exact colours in the region other than the background, with their pixel counts.
std::map<QRgb, int> ColoursBesides(const QImage& image, const QRect& region, const QColor& background);

}  // namespace pixel_contrast
