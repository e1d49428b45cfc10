#include "core/PlotCommands.h"

#include <cstddef>

namespace core {

PlotCommands::PlotCommands(PointStore& store, ISeriesList& chart) : store_(store), chart_(chart) {}

void PlotCommands::Plot() {
    ISeries& series1 = chart_.Series(0);
    ISeries& series2 = chart_.Series(1);
    store_.PointCount = 0;
    for (std::size_t i = 0; i < PointStore::Capacity; ++i) {
        ++store_.PointCount;
        store_.ArrayX[i] = static_cast<double>(store_.PointCount);
        store_.ArrayY[i] = static_cast<double>(2 * store_.PointCount);
        const auto x = static_cast<double>(store_.PointCount);
        series1.AddXY(x, store_.ArrayX[i], "", NoPointColor);
        series2.AddXY(x, store_.ArrayY[i], "", NoPointColor);
    }
}

void PlotCommands::Clear() {
    store_.ArrayX.fill(0.0);
    store_.ArrayY.fill(0.0);
    chart_.Series(0).Clear();
    chart_.Series(1).Clear();
}

}  // namespace core
