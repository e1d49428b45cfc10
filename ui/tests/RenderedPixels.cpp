/*
 * Measures rendered images in two ways: by tallying the exact colours of a region, for contrast,
 * and by following long runs of one colour, for the chart's frame. Frame search and edge thickness
 * share the same test for a long row, so both agree on what belongs to the frame. Nothing is kept
 * between calls.
 */
#include "ui/tests/RenderedPixels.h"

#include <algorithm>

#include "ui/chart/ChartColors.h"

namespace rendered_pixels {
namespace {

// The longest run of one colour other than `face` along a row (or a column).
int LongestRun(const QImage& image, int line, bool row, QRgb face) {
    const int length = row ? image.width() : image.height();
    int longest = 0, run = 0;
    QRgb previous = face;
    for (int i = 0; i < length; ++i) {
        const QRgb pixel = row ? image.pixel(i, line) : image.pixel(line, i);
        // A change of colour restarts the run at 1 and a face pixel resets it to 0. With face F,
        // the row F A A B B B F counts 0 1 2 1 2 3 0, so the longest run is 3.
        run = pixel == face ? 0 : (pixel == previous ? run + 1 : 1);
        previous = pixel;
        longest = std::max(longest, run);
    }
    return longest;
}

// More than half, in whole pixels: an image 417 wide needs a run of at least 209.
bool LongRow(const QImage& image, int y, QRgb face) { return LongestRun(image, y, true, face) > image.width() / 2; }

}  // namespace

QColor MostCommonColor(const QImage& image, const QRect& region) {
    std::map<QRgb, int> counts;
    const QRect inside = region & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
    const auto most = std::max_element(
        counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // An empty region has no colour to name and gives an invalid QColor.
    return most == counts.end() ? QColor() : QColor::fromRgb(most->first);
}

Ink InkAgainst(const QImage& image, const QRect& region, const QColor& background, double ratio) {
    Ink ink;
    for (const auto& [rgb, count] : ColorsBesides(image, region, background)) {
        const double contrast = chart::colors::ContrastRatio(QColor::fromRgb(rgb), background);
        ink.strongest = std::max(ink.strongest, contrast);
        if (contrast >= ratio) ink.pixels += count;
    }
    return ink;
}

std::map<QRgb, int> ColorsBesides(const QImage& image, const QRect& region, const QColor& background) {
    std::map<QRgb, int> counts;
    const QRect inside = region & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) != background.rgb()) ++counts[image.pixel(x, y)];
    return counts;
}

QRect FindFrame(const QImage& chart, QRgb face) {
    int top = -1, bottom = -1, left = -1, right = -1;
    // Inside the panel's raised edge.
    for (int y = 1; y + 1 < chart.height(); ++y)
        if (LongRow(chart, y, face)) {
            // The first hit fixes the top and each later one moves the bottom, so the result spans
            // the outer edges of the frame.
            top = top < 0 ? y : top;
            bottom = y;
        }
    for (int x = 1; x + 1 < chart.width(); ++x)
        if (LongestRun(chart, x, false, face) > chart.height() / 2) {
            left = left < 0 ? x : left;
            right = x;
        }
    // Both corners are inclusive. Long rows without long columns, or the reverse, do not make a
    // frame.
    return top < 0 || left < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Expects a frame that FindFrame found with the same face, and counts long rows downwards from its
// top until one fails.
int TopEdgeThickness(const QImage& chart, const QRect& frame, QRgb face) {
    int rows = 0;
    while (frame.top() + rows < chart.height() && LongRow(chart, frame.top() + rows, face)) ++rows;
    return rows;
}

}  // namespace rendered_pixels
