#include "core/PlotCommands.h"

#include <cstddef>

namespace core {

PlotCommands::PlotCommands(PointStore& store, ISeriesList& chart) : store_(store), chart_(chart) {}

void PlotCommands::Plot() {
    ISeries& series1 = chart_.Series(0);
    ISeries& series2 = chart_.Series(1);
    store_.PointCount = 0;
    // The count grows only once both series hold the point: when adding one
    // fails (out of memory), the store and both series keep the same prefix.
    for (std::size_t i = 0; i < PointStore::Capacity; ++i) {
        const auto x = static_cast<double>(i + 1);
        store_.ArrayX[i] = x;
        store_.ArrayY[i] = 2 * x;
        const int added = series1.AddXY(x, store_.ArrayX[i], "", NoPointColor);
        try {
            series2.AddXY(x, store_.ArrayY[i], "", NoPointColor);
        } catch (...) {
            series1.Delete(added);
            throw;
        }
        ++store_.PointCount;
    }
}

void PlotCommands::Clear() {
    store_.ArrayX.fill(0.0);
    store_.ArrayY.fill(0.0);
    chart_.Series(0).Clear();
    chart_.Series(1).Clear();
}

}  // namespace core
