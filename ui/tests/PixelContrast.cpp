/*
 * Tells background from ink in a rendered image by tallying exact pixel colours. The most common
 * colour can serve as the background for the other two functions, and the contrast summary is
 * built from the tally of the remaining colours. Regions are clipped to the image first, so parts
 * outside it add nothing.
 */
#include "PixelContrast.h"

#include <algorithm>

#include "ChartColours.h"

namespace pixel_contrast {

QColor MostCommonColour(const QImage& image, const QRect& region)
{
    std::map<QRgb, int> counts;
    const QRect inside = region & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // An empty region gives an invalid colour. On a tie the lowest QRgb value wins, as the map is
    // ordered and max_element keeps the first.
    return most == counts.end() ? QColor() : QColor::fromRgb(most->first);
}

Ink InkAgainst(const QImage& image, const QRect& region, const QColor& background, double ratio)
{
    Ink ink;
    for (const auto& [rgb, count] : ColoursBesides(image, region, background)) {
        const double contrast = chart_colours::ContrastRatio(QColor::fromRgb(rgb), background);
        ink.strongest = std::max(ink.strongest, contrast);
        // A colour exactly at the ratio counts.
        if (contrast >= ratio)
            ink.pixels += count;
    }
    return ink;
}

std::map<QRgb, int> ColoursBesides(const QImage& image, const QRect& region, const QColor& background)
{
    std::map<QRgb, int> counts;
    const QRect inside = region & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) != background.rgb())
                ++counts[image.pixel(x, y)];
    return counts;
}

}  // namespace pixel_contrast
