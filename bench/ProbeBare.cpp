// A bare main window with an empty chart view: started, painted once, ended.
#include <QChartView>
#include <QMainWindow>

#include "FirstFrame.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    auto* view = new QChartView(&window);
    window.setCentralWidget(view);
    window.resize(561, 377);
    bench::ShowUntilPainted(window, *view->viewport());
    return 0;
}
