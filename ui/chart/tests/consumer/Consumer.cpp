// Uses the chart's headers as another project would.
#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"

void ShowLine(TChart& chart) {
    auto* series = new TFastLineSeries(&chart);
    series->AddXY(1, 1, "", core::NoPointColor);
}
