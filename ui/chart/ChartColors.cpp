#include "ui/chart/ChartColors.h"

#include <algorithm>
#include <cmath>

namespace chart::colors {
namespace {

const QColor Title = Qt::blue;
const QColor Axis = Qt::black;
const QColor Grid = Qt::gray;
// The design's button face (clBtnFace on the desktop it comes from) and a gray
// that keeps 3:1 on it, which the lighter designed grid does not.
const QColor DesignedFace(0xF0, 0xF0, 0xF0);
const QColor GridOnDesignedFace(0x80, 0x80, 0x80);

double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Ink InkFor(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    if (ContrastRatio(Title, window) >= TextContrast && ContrastRatio(Axis, window) >= TextContrast)
        return {palette.window(), Title, Axis, Grid, palette.color(QPalette::Light), palette.color(QPalette::Dark)};
    return {QBrush(DesignedFace), Title, Axis, GridOnDesignedFace, Qt::white, GridOnDesignedFace};
}

}  // namespace chart::colors
