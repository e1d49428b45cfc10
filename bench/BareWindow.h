#pragma once

#include <QChartView>
#include <QMainWindow>

#include "FirstFrame.h"

namespace bench {

// The reference for start-up: a bare main window of the main window's size,
// holding an empty chart view. Shown until painted, then closed.
inline void ShowBareWindow() {
    QMainWindow window;
    auto* view = new QChartView(&window);
    window.setCentralWidget(view);
    window.resize(561, 377);
    ShowUntilPainted(window, *view->viewport());
}

}  // namespace bench
