#pragma once

#include "core/PointStore.h"
#include "core/Series.h"

namespace core {

// The two button commands: plot y = x and y = 2x at 100 points, and clear.
class PlotCommands {
public:
    PlotCommands(PointStore& store, ISeriesList& chart);

    void Plot();   // "実行"
    void Clear();  // "クリア"

private:
    PointStore& store_;
    ISeriesList& chart_;
};

}  // namespace core
