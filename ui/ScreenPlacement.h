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

// Puts the outer frame of `window` at `designed` and, when it is first
// shown, moves it as little as needed for the whole frame to fit on the
// available part of the screen that holds `designed`.
void PlaceOnScreen(QWidget* window, QPoint designed);

}  // namespace ui
