#include "ui/chart/LineRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace chart {

namespace {

std::int64_t Floor(double value) { return static_cast<std::int64_t>(std::floor(value)); }

}  // namespace

bool LineRaster::Suits(const QImage& image, const QColor& color, qreal width) {
    const QImage::Format format = image.format();
    const double pen = width * image.devicePixelRatio();
    return color.alpha() == 255 && pen >= 1.0 && pen == std::round(pen) &&
           (format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_ARGB32 ||
            format == QImage::Format_RGB32);
}

void LineRaster::Begin(const QImage& image, const QRectF& clip) {
    ratio_ = image.devicePixelRatio();
    const QRectF device(clip.topLeft() * ratio_, clip.size() * ratio_);
    clip_ = device.toAlignedRect().intersected(image.rect());
    const auto cells =
        static_cast<std::size_t>(std::max(0, clip_.width())) * static_cast<std::size_t>(std::max(0, clip_.height()));
    // End leaves the mask clear, so only a new size needs clearing.
    if (mask_.size() != cells) mask_.assign(cells, 0);
    const auto columns = static_cast<std::size_t>(std::max(0, clip_.width()));
    if (tops_.size() != columns) {
        tops_.assign(columns, clip_.height());
        bottoms_.assign(columns, -1);
    }
    colors_.assign(1, 0);
    id_ = 0;
}

void LineRaster::Add(const Polylines& lines, QRgb color, qreal width) {
    if (id_ == MaxLines) return;
    ++id_;
    colors_.push_back(color);
    pen_ = static_cast<int>(std::lround(width * ratio_));
    for (const QPolygonF& line : lines) Mark(line);
}

void LineRaster::Mark(const QPolygonF& line) {
    if (line.isEmpty()) return;
    // A wide pen covers the pixels whose centres lie under it: for an even
    // width, those around the pixel nearest to half a pixel on.
    const double shift = pen_ % 2 == 0 ? 0.5 : 0.0;
    const auto device = [&](const QPointF& p) { return QPointF(p.x() * ratio_ + shift, p.y() * ratio_ + shift); };
    const bool onOneSpot = std::all_of(line.begin(), line.end(), [&](const QPointF& p) { return p == line.front(); });
    if (onOneSpot) {
        MarkDot(device(line.front()));
        return;
    }
    QPointF from = device(line.front());
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QPointF to = device(line[i]);
        MarkSegment(from.x(), from.y(), to.x(), to.y());
        from = to;
    }
}

// A painter draws a lone point one pixel wide at its nearest pixel, and a
// wide one as a square around it.
void LineRaster::MarkDot(const QPointF& at) {
    const auto pixel = [&](double value) { return pen_ == 1 ? std::llround(value) : Floor(value); };
    const std::int64_t row = pixel(at.y());
    MarkRun(pixel(at.x()), row, row);
}

// A painter lights, for a line mostly across, the pixel of each column at
// the column's centre, and for one mostly down, that of each row; a pixel
// (c, r) covers [c, c + 1) x [r, r + 1). Both ends are lit.
void LineRaster::MarkSegment(double x0, double y0, double x1, double y1) {
    if (Floor(x0) == Floor(x1)) {
        MarkRun(Floor(x0), Floor(std::min(y0, y1)), Floor(std::max(y0, y1)));
        return;
    }
    // Only what can reach the clip is walked: the ends may lie far outside.
    const std::int64_t reach = pen_;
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
    // Rows that fall into one column are one run.
    std::int64_t runColumn = 0;
    std::int64_t runTop = first;
    for (std::int64_t r = first; r <= last; ++r) {
        const double at = std::clamp(static_cast<double>(r) + 0.5, y0, y1);
        const std::int64_t column = Floor(x0 + (at - y0) * slope);
        if (r == first) {
            runColumn = column;
        } else if (column != runColumn) {
            MarkRun(runColumn, runTop, r - 1);
            runColumn = column;
            runTop = r;
        }
    }
    if (first <= last) MarkRun(runColumn, runTop, last);
}

void LineRaster::MarkRun(std::int64_t column, std::int64_t top, std::int64_t bottom) {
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

void LineRaster::End(QImage& image) {
    const auto height = static_cast<std::size_t>(clip_.height());
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    uchar* const origin = bits + clip_.top() * stride + clip_.left() * static_cast<qsizetype>(sizeof(QRgb));
    for (std::size_t c = 0; c < tops_.size(); ++c) {
        if (tops_[c] > bottoms_[c]) continue;
        std::uint8_t* const cells = &mask_[c * height];
        const auto top = static_cast<std::size_t>(tops_[c]);
        const auto bottom = static_cast<std::size_t>(bottoms_[c]);
        uchar* pixel = origin + static_cast<qsizetype>(c * sizeof(QRgb)) + static_cast<qsizetype>(top) * stride;
        for (std::size_t r = top; r <= bottom; ++r, pixel += stride) {
            // Most cells between two lines are empty: pass them eight at a time.
            if (r % 8 == 0 && r + 8 <= bottom + 1) {
                std::uint64_t eight = 0;
                std::memcpy(&eight, cells + r, sizeof eight);
                if (eight == 0) {
                    r += 7;
                    pixel += 7 * stride;
                    continue;
                }
            }
            if (cells[r] != 0) *reinterpret_cast<QRgb*>(pixel) = colors_[cells[r]];
        }
        std::memset(cells + top, 0, bottom - top + 1);
        tops_[c] = clip_.height();
        bottoms_[c] = -1;
    }
}

}  // namespace chart
