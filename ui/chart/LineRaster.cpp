#include "ui/chart/LineRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "ui/chart/RunTogether.h"

namespace chart {

namespace {

// Without a library call: the values are pixels, far inside the range of int64.
std::int64_t Floor(double value) {
    const auto truncated = static_cast<std::int64_t>(value);
    return truncated - (value < static_cast<double>(truncated) ? 1 : 0);
}

// Writes `count` cells of a column of the mask down a column of the image,
// `step` pixels from one row to the next. A line marks long runs: eight
// cells of one line, or of none, are written without looking at each.
void WriteCells(const std::uint8_t* cell, QRgb* pixel, int count, qsizetype step, const std::vector<QRgb>& colors) {
    const auto eachCell = [&](int cells) {
        for (int k = 0; k < cells; ++k)
            if (cell[k] != 0) pixel[k * step] = colors[cell[k]];
    };
    constexpr int Group = static_cast<int>(sizeof(std::uint64_t));
    constexpr std::uint64_t EveryByte = 0x0101010101010101u;
    for (; count >= Group; count -= Group, cell += Group, pixel += Group * step) {
        std::uint64_t group = 0;
        std::memcpy(&group, cell, sizeof group);
        if (group == 0) continue;
        if (group == *cell * EveryByte) {
            const QRgb color = colors[*cell];
            for (int k = 0; k < Group; ++k) pixel[k * step] = color;
            continue;
        }
        eachCell(Group);
    }
    eachCell(count);
}

}  // namespace

QRect DevicePixels(const QImage& image, const QRectF& rect) {
    const qreal ratio = image.devicePixelRatio();
    return QRectF(rect.topLeft() * ratio, rect.size() * ratio).toAlignedRect() & image.rect();
}

bool LineRaster::Suits(const QImage& image, const QColor& color, qreal width) {
    const QImage::Format format = image.format();
    const double pen = width * image.devicePixelRatio();
    // Wider pens cut the corners of a line where the raster draws squares.
    return color.alpha() == 255 && (pen == 1.0 || pen == 2.0) &&
           (format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_ARGB32 ||
            format == QImage::Format_RGB32);
}

void LineRaster::Begin(const QImage& image, const QRectF& clip) {
    ratio_ = image.devicePixelRatio();
    clip_ = DevicePixels(image, clip);
    lines_.clear();
    marked_ = false;
}

void LineRaster::Add(Polylines lines, QRgb color, qreal width) {
    if (lines_.size() == MaxLines) return;
    const bool ascending = std::all_of(lines.begin(), lines.end(), [](const QPolygonF& piece) {
        return std::is_sorted(
            piece.begin(), piece.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    });
    lines_.push_back({std::move(lines), color, static_cast<int>(std::lround(width * ratio_)), ascending});
}

std::size_t LineRaster::CellsToMark() const {
    // A segment marks about its length in pixels, across and down, each at
    // most the clip's, times the pen.
    const double width = std::max(0, clip_.width());
    const double height = std::max(0, clip_.height());
    double cells = 0.0;
    for (const Line& line : lines_)
        for (const QPolygonF& piece : line.lines)
            for (qsizetype i = 1; i < piece.size(); ++i) {
                const QPointF step = (piece[i] - piece[i - 1]) * ratio_;
                cells += (std::min(std::fabs(step.x()), width) + std::min(std::fabs(step.y()), height)) * line.pen;
            }
    return static_cast<std::size_t>(cells);
}

std::size_t LineRaster::BandsToMark() const {
    // Bands narrower than this write the image in short pieces.
    constexpr int NarrowestBand = 32;
    const auto most =
        std::min(ThreadsToRunTogether(), static_cast<std::size_t>(std::max(1, clip_.width() / NarrowestBand)));
    return std::clamp<std::size_t>(CellsToMark() / CellsWorthABand, 1, most);
}

void LineRaster::MarkBand(std::size_t b, std::size_t bands) {
    const auto columns = static_cast<std::size_t>(std::max(0, clip_.width()));
    const auto left = clip_.left() + static_cast<int>(columns * b / bands);
    const auto right = clip_.left() + static_cast<int>(columns * (b + 1) / bands);
    Band& band = bands_[b];
    band.Begin(QRect(left, clip_.top(), right - left, clip_.height()));
    for (std::size_t i = 0; i < lines_.size(); ++i)
        for (const QPolygonF& piece : lines_[i].lines)
            band.Mark(piece, lines_[i].ascending, ratio_, lines_[i].pen, static_cast<std::uint8_t>(i + 1));
}

void LineRaster::Mark() {
    const std::size_t bands = BandsToMark();
    bands_.resize(bands);
    for (std::size_t b = 0; b < bands; ++b) MarkBand(b, bands);
    marked_ = true;
}

void LineRaster::End(QImage& image) { End(image, marked_ ? bands_.size() : BandsToMark()); }

void LineRaster::End(QImage& image, std::size_t bands) {
    colors_.assign(1, 0);
    for (const Line& line : lines_) colors_.push_back(line.color);
    const auto columns = static_cast<std::size_t>(std::max(0, clip_.width()));
    // Bands marked already are written as they are: writing clears their marks.
    const bool marked = marked_;
    bands = marked ? bands_.size() : std::clamp<std::size_t>(bands, 1, std::max<std::size_t>(columns, 1));
    bands_.resize(bands);
    // Here, not in the bands: an image shared with a copy is copied on first writing.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    std::vector<std::function<void()>> tasks;
    for (std::size_t b = 0; b < bands; ++b)
        tasks.emplace_back([this, bits, stride, b, bands, marked] {
            if (!marked) MarkBand(b, bands);
            bands_[b].Write(bits, stride, colors_);
        });
    // Each band writes only its own columns of the image. Bands marked
    // already are written on as many threads as their cells pay for.
    std::size_t threads = bands;
    if (marked) {
        std::size_t cells = 0;
        for (const Band& band : bands_) cells += band.CellsMarked();
        threads = std::clamp<std::size_t>(cells / CellsWorthAWriter, 1, bands);
    }
    RunTogether(tasks, threads);
    lines_.clear();
    marked_ = false;
}

void LineRaster::Band::Begin(const QRect& pixels) {
    // Marks of a picture never written (memory ran out on the way) go first.
    ClearColumns(0, tops_.size());
    clip_ = pixels;
    const auto cells =
        static_cast<std::size_t>(std::max(0, clip_.width())) * static_cast<std::size_t>(std::max(0, clip_.height()));
    // Write leaves the mask clear, so only a new size needs clearing.
    if (mask_.size() != cells) mask_.assign(cells, 0);
    const auto columns = static_cast<std::size_t>(std::max(0, clip_.width()));
    if (tops_.size() != columns) {
        tops_.assign(columns, clip_.height());
        bottoms_.assign(columns, -1);
    }
}

std::size_t LineRaster::Band::CellsMarked() const {
    std::size_t cells = 0;
    for (std::size_t c = 0; c < tops_.size(); ++c)
        if (tops_[c] <= bottoms_[c]) cells += static_cast<std::size_t>(bottoms_[c] - tops_[c] + 1);
    return cells;
}

void LineRaster::Band::ClearColumns(std::size_t from, std::size_t to) {
    const auto height = static_cast<std::size_t>(std::max(0, clip_.height()));
    for (std::size_t c = from; c < to; ++c) {
        if (tops_[c] <= bottoms_[c])
            std::memset(&mask_[c * height + static_cast<std::size_t>(tops_[c])],
                        0,
                        static_cast<std::size_t>(bottoms_[c] - tops_[c] + 1));
        tops_[c] = clip_.height();
        bottoms_[c] = -1;
    }
}

void LineRaster::Band::Mark(const QPolygonF& line, bool ascending, double ratio, int pen, std::uint8_t id) {
    if (line.isEmpty()) return;
    pen_ = pen;
    id_ = id;
    // A wide pen covers the pixels whose centres lie under it: for an even
    // width, those around the pixel nearest to half a pixel on.
    const double shift = pen_ % 2 == 0 ? 0.5 : 0.0;
    const auto device = [&](const QPointF& p) { return QPointF(p.x() * ratio + shift, p.y() * ratio + shift); };
    const bool onOneSpot = std::all_of(line.begin(), line.end(), [&](const QPointF& p) { return p == line.front(); });
    if (onOneSpot) {
        MarkDot(device(line.front()));
        return;
    }
    // Of an ascending line, the points two columns or more beyond the pen's
    // reach of the band mark nothing in it, nor do their segments, but for
    // the last before the band and the first after it.
    qsizetype first = 0;
    qsizetype end = line.size();
    if (ascending) {
        const double low = (static_cast<double>(clip_.left() - pen_ - 2) - shift) / ratio;
        const double high = (static_cast<double>(clip_.right() + pen_ + 2) - shift) / ratio;
        const auto byX = [](const QPointF& p, double x) { return p.x() < x; };
        first = std::max<qsizetype>(std::lower_bound(line.begin(), line.end(), low, byX) - line.begin() - 1, 0);
        end = std::min<qsizetype>(std::lower_bound(line.begin() + first, line.end(), high, byX) - line.begin() + 1,
                                  line.size());
    }
    // Segments within one column (most of a dense line) make one run.
    QPointF from = device(line[first]);
    std::int64_t runColumn = Floor(from.x());
    double runTop = from.y();
    double runBottom = from.y();
    for (qsizetype i = first + 1; i < end; ++i) {
        const QPointF to = device(line[i]);
        if (Floor(to.x()) == runColumn) {
            runTop = std::min(runTop, to.y());
            runBottom = std::max(runBottom, to.y());
        } else {
            MarkRun(runColumn, Floor(runTop), Floor(runBottom));
            MarkSegment(from.x(), from.y(), to.x(), to.y());
            runColumn = Floor(to.x());
            runTop = runBottom = to.y();
        }
        from = to;
    }
    MarkRun(runColumn, Floor(runTop), Floor(runBottom));
}

// A painter draws a lone point one pixel wide at its nearest pixel, and a
// wide one as a square around it.
// A dot lights the pixel it lies in, as the ends of a line do. Qt 6.8's
// painter does so too; 6.4's rounded to the nearest pixel, which lost a dot
// lying in the right half of the clip's last column.
void LineRaster::Band::MarkDot(const QPointF& at) {
    const std::int64_t row = Floor(at.y());
    MarkRun(Floor(at.x()), row, row);
}

// A painter lights, for a line mostly across, the pixel of each column at
// the column's centre, and for one mostly down, that of each row; a pixel
// (c, r) covers [c, c + 1) x [r, r + 1). Both ends are lit. The ends lie
// in different columns: Mark makes segments within one column a run.
void LineRaster::Band::MarkSegment(double x0, double y0, double x1, double y1) {
    // Only what can reach the clip is walked: the ends may lie far outside.
    const std::int64_t reach = pen_;
    if (Floor(std::max(x0, x1)) < clip_.left() - reach || Floor(std::min(x0, x1)) > clip_.right() + reach) return;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    if (std::fabs(dx) >= std::fabs(dy)) {
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const std::int64_t first = std::max<std::int64_t>(Floor(x0), clip_.left() - reach);
        const std::int64_t last = std::min<std::int64_t>(Floor(x1), clip_.right() + reach);
        const double slope = (y1 - y0) / (x1 - x0);
        for (std::int64_t c = first; c <= last; ++c) {
            const double at = std::clamp(static_cast<double>(c) + 0.5, x0, x1);
            const std::int64_t row = Floor(y0 + (at - x0) * slope);
            MarkRun(c, row, row);
        }
        return;
    }
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const std::int64_t first = std::max<std::int64_t>(Floor(y0), clip_.top() - reach);
    const std::int64_t last = std::min<std::int64_t>(Floor(y1), clip_.bottom() + reach);
    const double slope = (x1 - x0) / (y1 - y0);
    const auto columnOf = [&](std::int64_t row) {
        const double at = std::clamp(static_cast<double>(row) + 0.5, y0, y1);
        return Floor(x0 + (at - y0) * slope);
    };
    // Rows that fall into one column are one run: the column changes with
    // the row monotonically, so each run's end is found by bisection, begun
    // where the line crosses the column's edge, which it nearly always is.
    for (std::int64_t row = first; row <= last;) {
        const std::int64_t column = columnOf(row);
        std::int64_t low = row;  // in the column
        std::int64_t high = last;
        const double edge = static_cast<double>(column) + (slope > 0 ? 1.0 : 0.0) - x0;
        const double crossing = slope > 0   ? std::ceil(y0 - 0.5 + edge / slope) - 1.0
                                : slope < 0 ? std::floor(y0 - 0.5 + edge / slope)
                                            : static_cast<double>(high);
        const auto guess =
            static_cast<std::int64_t>(std::clamp(std::isnan(crossing) ? static_cast<double>(low) : crossing,
                                                 static_cast<double>(low),
                                                 static_cast<double>(high)));
        if (columnOf(guess) != column) {
            high = guess - 1;
        } else {
            low = guess;
            if (guess < high && columnOf(guess + 1) != column) high = guess;
        }
        while (low < high) {
            const std::int64_t middle = low + (high - low + 1) / 2;
            if (columnOf(middle) == column)
                low = middle;
            else
                high = middle - 1;
        }
        MarkRun(column, row, low);
        row = low + 1;
    }
}

void LineRaster::Band::MarkRun(std::int64_t column, std::int64_t top, std::int64_t bottom) {
    // A wide pen: a square of pen_ pixels around each pixel of the run.
    const std::int64_t shift = pen_ / 2;
    const std::int64_t left = std::max<std::int64_t>(column - shift, clip_.left());
    const std::int64_t right = std::min<std::int64_t>(column - shift + pen_ - 1, clip_.right());
    const std::int64_t from = std::max<std::int64_t>(top - shift, clip_.top());
    const std::int64_t to = std::min<std::int64_t>(bottom - shift + pen_ - 1, clip_.bottom());
    if (left > right || from > to) return;
    const auto height = static_cast<std::size_t>(clip_.height());
    const auto rowFrom = static_cast<int>(from - clip_.top());
    const auto rowTo = static_cast<int>(to - clip_.top());
    for (auto c = static_cast<std::size_t>(left - clip_.left()); c <= static_cast<std::size_t>(right - clip_.left());
         ++c) {
        std::memset(
            &mask_[c * height + static_cast<std::size_t>(rowFrom)], id_, static_cast<std::size_t>(rowTo - rowFrom + 1));
        tops_[c] = std::min(tops_[c], rowFrom);
        bottoms_[c] = std::max(bottoms_[c], rowTo);
    }
}

void LineRaster::Band::Write(uchar* bits, qsizetype stride, const std::vector<QRgb>& colors) {
    const auto height = static_cast<std::size_t>(std::max(0, clip_.height()));
    const qsizetype step = stride / static_cast<qsizetype>(sizeof(QRgb));
    QRgb* const origin = reinterpret_cast<QRgb*>(bits + clip_.top() * stride) + clip_.left();
    int top = clip_.height();
    int bottom = -1;
    for (std::size_t c = 0; c < tops_.size(); ++c) {
        top = std::min(top, tops_[c]);
        bottom = std::max(bottom, bottoms_[c]);
    }
    // Column by column, as the mask is held, a slab of rows at a time: the
    // slab's lines of the image stay in the cache from one column to the next.
    constexpr int SlabRows = 128;
    for (int from = top; from <= bottom; from += SlabRows) {
        const int to = std::min(bottom, from + SlabRows - 1);
        for (std::size_t c = 0; c < tops_.size(); ++c) {
            const int first = std::max(tops_[c], from);
            const int last = std::min(bottoms_[c], to);
            if (first <= last)
                WriteCells(&mask_[c * height + static_cast<std::size_t>(first)],
                           origin + first * step + static_cast<qsizetype>(c),
                           last - first + 1,
                           step,
                           colors);
        }
    }
    ClearColumns(0, tops_.size());
}

}  // namespace chart
