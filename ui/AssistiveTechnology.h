#pragma once

class QWidget;

namespace ui {

// Keeps a widget that shows nothing (an empty label that only holds the
// layout's left edge) from assistive technology: it reports itself
// invisible, so screen readers pass over it; on screen it stays as it is.
void HideFromAssistiveTechnology(QWidget* widget);

}  // namespace ui
