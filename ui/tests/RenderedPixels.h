#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <map>

// Measures on rendered pixels. Contrast: what lies behind is the most common
// colour of a region, the ink the pixels that stand out from it.
namespace rendered_pixels {

QColor MostCommonColor(const QImage& image, const QRect& region);

struct Ink {
    double strongest = 1.0;  // the highest contrast of any pixel against the background
    int pixels = 0;          // how many pixels reach `ratio`
};
Ink InkAgainst(const QImage& image, const QRect& region, const QColor& background, double ratio);

// Exact colours in the region other than the background, with their pixel counts.
std::map<QRgb, int> ColorsBesides(const QImage& image, const QRect& region, const QColor& background);

// The chart's plot frame: the rows and columns that one colour other than
// `face` runs along for more than half the image (grid lines are dotted, the
// series lines slope). Null when there is none.
QRect FindFrame(const QImage& chart, QRgb face);
// How many rows thick the frame's top edge is.
int TopEdgeThickness(const QImage& chart, const QRect& frame, QRgb face);

}  // namespace rendered_pixels
