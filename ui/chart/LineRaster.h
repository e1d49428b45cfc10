#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <cstdint>
#include <vector>

#include "ui/chart/ReducedLine.h"

namespace chart {

// Draws lines straight into a 32-bit image, with the pixels a painter lights
// for an opaque pen without smoothing (to within one pixel). A dense line is
// mostly long vertical runs, which a painter fills one pixel at a time: here
// the lines are first marked in a mask held column by column, so that a run
// is one contiguous fill, and the image is then written row by row. Lines
// added later cover earlier ones.
// The pixels of `image` that `rect`, in its logical pixels, covers.
QRect DevicePixels(const QImage& image, const QRectF& rect);

class LineRaster {
public:
    // Whether lines of `color`, `width` logical pixels wide, can be drawn
    // into `image` this way: opaque, and one or two device pixels wide.
    static bool Suits(const QImage& image, const QColor& color, qreal width);
    static constexpr int MaxLines = 255;  // colours in one picture

    // Starts marking for `image`, within `clip` (in the image's logical pixels).
    void Begin(const QImage& image, const QRectF& clip);
    // Marks `lines` (in logical pixels, finite and within 10^7 of the image,
    // as reduced lines are) for a pen of `color`, `width` logical pixels
    // wide, as Suits allows; at most MaxLines times per picture.
    void Add(const Polylines& lines, QRgb color, qreal width);
    // Writes what was marked into `image`, the one given to Begin.
    void End(QImage& image);

private:
    void Mark(const QPolygonF& line);
    void MarkDot(const QPointF& at);
    void MarkSegment(double x0, double y0, double x1, double y1);
    // Rows [top, bottom] of one column, widened by the pen.
    void MarkRun(std::int64_t column, std::int64_t top, std::int64_t bottom);

    QRect clip_;  // device pixels
    double ratio_ = 1.0;
    int pen_ = 1;  // device pixels
    std::uint8_t id_ = 0;
    std::vector<QRgb> colors_;        // by id; 0 is nothing
    std::vector<std::uint8_t> mask_;  // column by column over clip_
    // The rows marked in each column of clip_; none where top > bottom.
    std::vector<int> tops_, bottoms_;
};

}  // namespace chart
