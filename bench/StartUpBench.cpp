// Start-up to the first painted frame: the main window, and a bare main
// window holding an empty chart view.
#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <benchmark/benchmark.h>
#include <memory>

#include "TChart.h"
#include "Unit1.h"

namespace {

// Notes when its widget has been painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// Shows the window and dispatches events until `painted` has been painted;
// the frame is complete when the event that painted it has returned.
void ShowUntilPainted(QWidget& window, QWidget& painted) {
    PaintWatch watch;
    painted.installEventFilter(&watch);
    window.show();
    while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents);
    QApplication::processEvents(QEventLoop::AllEvents);
    painted.removeEventFilter(&watch);
}

void StartUpForm(benchmark::State& state) {
    for (auto _ : state) {
        auto form = std::make_unique<TForm1>();
        ShowUntilPainted(*form, *form->Chart1);
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}

void StartUpBare(benchmark::State& state) {
    for (auto _ : state) {
        auto window = std::make_unique<QMainWindow>();
        auto* view = new QChartView(window.get());
        window->setCentralWidget(view);
        window->resize(561, 377);
        ShowUntilPainted(*window, *view->viewport());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(StartUpForm)->Name("StartUp/TForm1")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StartUpBare)->Name("StartUp/BareWindow")->Unit(benchmark::kMillisecond)->UseRealTime();
