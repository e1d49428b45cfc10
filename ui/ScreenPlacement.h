#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace ui {

// Where a window whose frame is `frame` large goes: at `designed` when the
// whole frame fits inside `available`, otherwise moved just enough to fit;
// a frame larger than the area keeps its top-left corner in it.
QPoint FittedPosition(QPoint designed, QSize frame, const QRect& available);

// Moves `window` to `designed` and, when it is first shown, as little as
// needed for its whole frame to fit on the available part of its screen.
void PlaceOnScreen(QWidget* window, QPoint designed);

}  // namespace ui
