#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/chart/ReducedLine.h"

namespace chart {

// The pixels of `image` that `rect`, in its logical pixels, covers.
QRect DevicePixels(const QImage& image, const QRectF& rect);

// Draws lines straight into a 32-bit image, with the pixels a painter lights
// for an opaque pen without smoothing (to within one pixel). A dense line is
// mostly long vertical runs, which a painter fills one pixel at a time: here
// the lines are first marked in a mask held column by column, so that a run
// is one contiguous fill, and the image is then written from it, column by
// column. Lines added later cover earlier ones.
class LineRaster {
public:
    // Whether lines of `color`, `width` logical pixels wide, can be drawn
    // into `image` this way: opaque, and one or two device pixels wide.
    static bool Suits(const QImage& image, const QColor& color, qreal width);
    static constexpr int MaxLines = 255;  // colours in one picture
    // Marking about this many cells costs as much as handing a band of
    // columns to another thread.
    static constexpr std::size_t CellsWorthABand = 1 << 14;
    // Writing about this many marked cells costs as much as waking another
    // thread to write some of them.
    static constexpr std::size_t CellsWorthAWriter = 1 << 17;

    // Starts a picture for `image`, within `clip` (in the image's logical pixels).
    void Begin(const QImage& image, const QRectF& clip);
    // Adds `lines` (in logical pixels, finite and within 10^7 of the image,
    // as reduced lines are) for a pen of `color`, `width` logical pixels
    // wide, as Suits allows; at most MaxLines times per picture.
    void Add(Polylines lines, QRgb color, qreal width);
    // Marks what was added, on this thread alone, in the bands End writes
    // in: so that it can be done while another thread still draws into the
    // image. End then only writes.
    void Mark();
    // Marks what was added, unless Mark did, and writes it into `image`,
    // the one given to Begin: in bands of columns side by side, each on a
    // thread of its own, when there is much to mark; bands Mark marked are
    // written on fewer threads when there is little to write.
    void End(QImage& image);
    // The same in `bands` bands, however little there is to mark, unless
    // Mark marked them already.
    void End(QImage& image, std::size_t bands);

private:
    struct Line {
        Polylines lines;
        QRgb color;
        int pen;  // device pixels
        // Every piece in ascending X, as a reduced line is: a band then
        // walks only the points that can reach its columns.
        bool ascending;
    };
    // Some columns of the clip, with a mask of their own.
    class Band {
    public:
        void Begin(const QRect& pixels);
        void Mark(const QPolygonF& line, bool ascending, double ratio, int pen, std::uint8_t id);
        // Writes the marked cells in the colours by id, and clears them.
        void Write(uchar* bits, qsizetype stride, const std::vector<QRgb>& colors);
        // About how many cells Write writes: those between each column's first and last mark.
        std::size_t CellsMarked() const;

    private:
        // Clears the marks of columns [from, to) of clip_.
        void ClearColumns(std::size_t from, std::size_t to);
        void MarkDot(const QPointF& at);
        void MarkSegment(double x0, double y0, double x1, double y1);
        // Rows [top, bottom] of one column, widened by the pen.
        void MarkRun(std::int64_t column, std::int64_t top, std::int64_t bottom);

        QRect clip_;  // device pixels
        int pen_ = 1;
        std::uint8_t id_ = 0;
        std::vector<std::uint8_t> mask_;  // column by column over clip_
        // The rows marked in each column of clip_; none where top > bottom.
        std::vector<int> tops_, bottoms_;
    };
    // About how many cells the lines mark, as it decides the bands.
    std::size_t CellsToMark() const;
    std::size_t BandsToMark() const;
    // Prepares `bands` bands of the clip, and marks the lines in band `b`.
    void MarkBand(std::size_t b, std::size_t bands);

    QRect clip_;  // device pixels
    double ratio_ = 1.0;
    std::vector<Line> lines_;
    std::vector<QRgb> colors_;  // by id; 0 is nothing
    std::vector<Band> bands_;
    bool marked_ = false;  // by Mark, in all of bands_
};

}  // namespace chart
