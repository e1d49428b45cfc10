// Random insertions, clears and axes against a fresh reduction of the points.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ui/chart/ReducedLine.h"
#include "ui/chart/TFastLineSeries.h"

using namespace chart;  // the helpers under test

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Point for point, bit for bit: QPointF's own comparison allows a little.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool SameLines(const Polylines& a, const Polylines& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (qsizetype j = 0; j < a[i].size(); ++j)
            if (!Same(a[i][j].x(), b[i][j].x()) || !Same(a[i][j].y(), b[i][j].y())) return false;
    }
    return true;
}

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Makes the values and axes of one random sequence, and writes down what
// it did, so that a failure shows the sequence.
class Sequence {
public:
    explicit Sequence(std::uint64_t seed) : random_(seed) {}

    bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    // Also for ranges wider than the largest double.
    double Between(double low, double high) {
        return Across(low, high, std::uniform_real_distribution<double>()(random_));
    }
    static double Across(double low, double high, double f) { return low * (1 - f) + high * f; }

    // A value of the axis `scale`, drawn across `pixels` columns, or one of
    // the awkward ones: equal to a value already there, on a column edge,
    // just outside the axis, not finite, very large or very small.
    double Value(const AxisScale& scale, double pixels, const std::vector<double>& taken, bool wild) {
        const double low = scale.Low(), high = scale.High();
        const double span = high / 2 - low / 2;
        switch (Below(wild ? 12 : 5)) {
        case 0:
        case 1:
            return Between(low, high);
        case 2:
            if (!taken.empty()) return taken[static_cast<std::size_t>(Below(static_cast<int>(taken.size())))];
            return low;
        case 3: {
            const double columns = std::isfinite(pixels) && pixels >= 1 ? std::floor(pixels) : 1;
            const double edge = Across(low, high, Below(static_cast<int>(columns) + 1) / columns);
            const int nudge = Below(3);
            return nudge == 0 ? edge : std::nextafter(edge, nudge == 1 ? -Inf : Inf);
        }
        case 4:
            return Chance(0.5) ? low : high;
        case 5:
            return Chance(0.5) ? high + span * Between(0, 0.2) : low - span * Between(0, 0.2);
        case 6:
            return NaN;
        case 7:
            return Chance(0.5) ? Inf : -Inf;
        case 8:
            return Chance(0.5) ? DBL_MAX : -DBL_MAX;
        case 9:
            return (Chance(0.5) ? 1 : -1) * std::ldexp(Between(1, 2), Below(2000) - 1074);
        case 10:
            return Chance(0.5) ? 0.0 : -0.0;
        default:
            return std::nextafter(Chance(0.5) ? low : high, Chance(0.5) ? Inf : -Inf);
        }
    }

    // Axes that fit the points, as the chart makes them, or any others; on
    // the plot of `previous` or another.
    PixelMapping Mapping(const PointTree& points, const PixelMapping& previous) {
        const PointTree::Bounds& b = points.FiniteBounds();
        AxisScale x = AxisScale::Fit(b.any, b.minX, b.maxX), y = AxisScale::Fit(b.any, b.minY, b.maxY);
        switch (Below(8)) {
        case 0:
        case 1:
        case 2:
            break;
        case 3: {
            const double a = Between(-100, 100), c = Between(-100, 100);
            x = AxisScale::Fit(true, std::min(a, c), std::max(a, c));
            break;
        }
        case 4:
            x = AxisScale::Fit(true, -DBL_MAX, DBL_MAX);
            break;
        case 5:
            x = AxisScale::Fit(true, 1e-310, 3e-310);
            break;
        case 6:
            x = AxisScale::Fit(true, 5, 5);
            break;
        default:
            x = AxisScale::Fit(true, 10, -10);
            break;  // reversed
        }
        if (Chance(0.2)) y = AxisScale::Fit(true, -DBL_MAX, DBL_MAX);
        if (Chance(0.5)) return {x, y, previous.plot};
        static constexpr double Widths[] = {350, 350, 350, 1000, 7, 1, 0.5, 0, -40, 3e7};
        const double width = Widths[Below(std::size(Widths))];
        return {x, y, QRectF(Between(-5, 40), 20.25, width, Chance(0.9) ? 300 : 0)};
    }

    static std::string Describe(const PixelMapping& m) {
        return "x [" + Number(m.x.Low()) + ", " + Number(m.x.High()) + "], y [" + Number(m.y.Low()) + ", " +
               Number(m.y.High()) + "], plot " + Number(m.plot.left()) + " " + Number(m.plot.width()) + " x " +
               Number(m.plot.height());
    }

private:
    std::mt19937_64 random_;
};

struct Op {
    enum Kind { Add, Clear, Axes, Line } kind;
    double x = 0, y = 0;
    PixelMapping mapping{};
};

// Runs `ops` on a fresh series; at each Line, `atLine(index, series,
// mapping)` says whether to go on.
template <typename AtLine>
void Run(const std::vector<Op>& ops, AtLine&& atLine) {
    TFastLineSeries series(nullptr);
    PixelMapping mapping{};
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        switch (op.kind) {
        case Op::Add:
            series.AddXY(op.x, op.y, "", core::NoPointColor);
            break;
        case Op::Clear:
            series.Clear();
            break;
        case Op::Axes:
            mapping = op.mapping;
            break;
        case Op::Line:
            if (!atLine(i, series, static_cast<const PixelMapping&>(mapping))) return;
            break;
        }
    }
}

// The index of the first Line of `ops` that differs from a fresh reduction, or -1.
int FirstDifference(const std::vector<Op>& ops) {
    int found = -1;
    Run(ops, [&](std::size_t i, TFastLineSeries& series, const PixelMapping& mapping) {
        if (SameLines(series.Line(mapping), ReduceToPixelColumns(series.Points(), mapping))) return true;
        found = static_cast<int>(i);
        return false;
    });
    return found;
}

// Leaves out what the failure does not need.
std::vector<Op> Shrink(std::vector<Op> ops) {
    for (std::size_t chunk = ops.size() / 2; chunk >= 1; chunk /= 2) {
        for (std::size_t at = 0; at + chunk <= ops.size();) {
            std::vector<Op> fewer(ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(at));
            fewer.insert(fewer.end(), ops.begin() + static_cast<std::ptrdiff_t>(at + chunk), ops.end());
            const int failing = FirstDifference(fewer);
            if (failing >= 0) {
                fewer.resize(static_cast<std::size_t>(failing) + 1);
                ops = fewer;
            } else {
                at += chunk;
            }
        }
    }
    return ops;
}

std::string Describe(const Polylines& lines) {
    std::string text;
    for (const QPolygonF& line : lines) {
        text += "  [";
        for (const QPointF& p : line) text += " (" + Number(p.x()) + ", " + Number(p.y()) + ")";
        text += " ]\n";
    }
    return text;
}

// The two lines at the end of `ops`, which ends with the Line that differs.
std::string Lines(const std::vector<Op>& ops) {
    std::string text;
    Run(ops, [&](std::size_t i, TFastLineSeries& series, const PixelMapping& mapping) {
        if (i + 1 < ops.size()) {
            series.Line(mapping);
            return true;
        }
        text = "kept:\n" + Describe(series.Line(mapping)) + "fresh:\n" +
               Describe(ReduceToPixelColumns(series.Points(), mapping));
        return false;
    });
    return text;
}

std::string Describe(const std::vector<Op>& ops) {
    std::string text;
    for (const Op& op : ops) {
        switch (op.kind) {
        case Op::Add:
            text += "AddXY(" + Number(op.x) + ", " + Number(op.y) + ")\n";
            break;
        case Op::Clear:
            text += "Clear\n";
            break;
        case Op::Axes:
            text += "axes " + Sequence::Describe(op.mapping) + "\n";
            break;
        case Op::Line:
            text += "Line\n";
            break;
        }
    }
    return text;
}

// One sequence: AddXY in bursts, Line after some, Clear now and then, the
// axes kept for a while and then changed, and runs of points appended past
// the X axis, each drawn on axes grown to fit, as a chart does. Tame
// sequences keep to finite values, so that the kept columns take points
// one by one.
std::vector<Op> MakeSequence(std::uint64_t seed, int steps) {
    Sequence s(seed);
    PointTree points;  // for the axes that fit them
    std::vector<double> xs, ys;
    std::vector<Op> ops;
    const bool tame = s.Chance(0.5);
    PixelMapping mapping = s.Mapping(points, {});
    ops.push_back({Op::Axes, 0, 0, mapping});
    for (int step = 0; step < steps; ++step) {
        const int op = s.Below(100);
        if (op < 2) {
            points.Clear();
            xs.clear();
            ys.clear();
            ops.push_back({Op::Clear});
        } else if (op < 10) {
            mapping = s.Mapping(points, mapping);
            ops.push_back({Op::Axes, 0, 0, mapping});
        } else if (op < 15 && points.FiniteBounds().any) {
            const PointTree::Bounds& b = points.FiniteBounds();
            const double gap = s.Chance(0.5) ? 1.0 : (b.maxX - b.minX) * s.Between(0, 0.05);
            for (int i = s.Below(40); i >= 0; --i) {
                const double x = points.FiniteBounds().maxX + gap * s.Between(0.5, 1.5);
                const double y = s.Chance(0.9) ? s.Between(b.minY, b.maxY) : s.Value(mapping.y, 300, ys, !tame);
                points.Insert(x, y, "", core::NoPointColor);
                xs.push_back(x);
                ys.push_back(y);
                ops.push_back({Op::Add, x, y});
                const PointTree::Bounds& now = points.FiniteBounds();
                mapping = {AxisScale::Fit(now.any, now.minX, now.maxX),
                           AxisScale::Fit(now.any, now.minY, now.maxY),
                           mapping.plot};
                ops.push_back({Op::Axes, 0, 0, mapping});
                if (s.Chance(0.7)) ops.push_back({Op::Line});
            }
        } else if (op < 70) {
            const int burst = s.Chance(0.1) ? s.Below(300) : 1 + s.Below(3);
            const bool wild = !tame && s.Chance(0.3);
            for (int i = 0; i < burst; ++i) {
                const double x = s.Value(mapping.x, mapping.plot.width(), xs, wild && s.Chance(0.5));
                const double y = s.Value(mapping.y, mapping.plot.height(), ys, wild && s.Chance(0.5));
                points.Insert(x, y, "", core::NoPointColor);
                xs.push_back(x);
                ys.push_back(y);
                ops.push_back({Op::Add, x, y});
            }
        } else {
            ops.push_back({Op::Line});
        }
    }
    return ops;
}

// A line that grows past its X axis, drawn on axes fitted to it after each
// point, with points put into the middle and near the end now and then: the
// columns follow the axes reading the few points that change columns,
// found again where they were last while those stay in place.
TEST(KeptLine, FollowsAGrowingAxisWithInsertionsInTheMiddle) {
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> y(-100.0, 100.0);
    std::vector<Op> ops;
    PointTree points;
    const auto add = [&](double x) {
        const double value = y(random);
        points.Insert(x, value, "", core::NoPointColor);
        ops.push_back({Op::Add, x, value});
    };
    const auto draw = [&] {
        const PointTree::Bounds& b = points.FiniteBounds();
        ops.push_back({Op::Axes,
                       0,
                       0,
                       {AxisScale::Fit(true, b.minX, b.maxX),
                        AxisScale::Fit(true, b.minY, b.maxY),
                        QRectF(30.5, 20.25, 350, 300)}});
        ops.push_back({Op::Line});
    };
    // Full leaves; then the last one parts, and the part after grows by a
    // few points at a time, by appends alone once it holds two.
    for (int i = 0; i < 5 * static_cast<int>(PointTree::LeafCapacity); ++i) add(i);
    draw();
    add(points.FiniteBounds().maxX - 0.5);
    draw();
    add(points.FiniteBounds().maxX - 0.25);
    draw();
    for (int i = 0; i < 60; ++i) {
        add(points.FiniteBounds().maxX + 1);
        draw();
        if (i % 5 == 0) {
            add(std::uniform_real_distribution<double>(0, 2500)(random));
            draw();
        }
    }
    EXPECT_EQ(FirstDifference(ops), -1) << Describe(Shrink(ops));
}

// However many parts a large list is read in, on threads of their own, the
// line is that of one reading, and stays so as points are inserted: parts
// meet inside columns, at breaks and among equal X, on plots with many
// points to a column and with few.
TEST(KeptLine, ReadInPartsIsTheLineOfOneReading) {
    std::mt19937_64 random(23);
    std::uniform_real_distribution<double> y(-100.0, 100.0);
    struct Case {
        const char* name;
        std::vector<ChartPoint> points;
    };
    const auto walk = [&](int count, int breakEvery, double xStep) {
        std::vector<ChartPoint> points;
        for (int i = 0; i < count; ++i)
            points.push_back({i * xStep, breakEvery > 0 && i % breakEvery == breakEvery - 1 ? NaN : y(random)});
        return points;
    };
    std::vector<Case> cases{
        {"Plain", walk(600, 0, 1)},
        {"BreakEveryThird", walk(600, 3, 1)},
        {"BreakEverySeventh", walk(600, 7, 1)},
        {"RunsOfEqualX", walk(600, 0, 0.01)},
        {"BreaksAmongEqualX", walk(600, 5, 0.01)},
        {"OnlyBreaks", walk(60, 1, 1)},
    };
    Case ends{"BreaksAtBothEnds", walk(300, 4, 1)};
    ends.points.insert(ends.points.begin(), {{-1, NaN}, {-0.5, Inf}});
    ends.points.push_back({400, NaN});
    cases.push_back(ends);
    Case xNaN{"SomeXNaN", walk(300, 0, 1)};
    for (std::size_t i = 17; i < xNaN.points.size(); i += 41) xNaN.points[i].x = NaN;
    cases.push_back(xNaN);
    for (const Case& c : cases)
        for (const QRectF plot : {QRectF(0, 0, 9, 9), QRectF(30.5, 20.25, 350, 300)})
            for (std::size_t parts = 2; parts <= 12; ++parts) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(parts) + " parts, plot " +
                             std::to_string(plot.width()) + " wide");
                PointTree points;
                for (const ChartPoint& p : c.points) points.Insert(p.x, p.y, "", core::NoPointColor);
                const PixelMapping mapping{*AxisScale::Between(20, 280), *AxisScale::Between(-120, 120), plot};
                ReducedLine parted(points, mapping, ReducedLine::Parts{parts});
                ReducedLine one(points, mapping);
                ASSERT_TRUE(SameLines(parted.Lines(), one.Lines()));
                // Among the points at X 150, drawn already, or where they would be.
                points.Insert(150, 500, "", core::NoPointColor);
                const bool updated = one.Update(points, 150, 150, 1);
                ASSERT_EQ(parted.Update(points, 150, 150, 1), updated);
                if (updated) {
                    EXPECT_TRUE(SameLines(parted.Lines(), one.Lines()));
                }
                EXPECT_TRUE(SameLines(ReducedLine(points, mapping, ReducedLine::Parts{parts}).Lines(),
                                      ReducedLine(points, mapping).Lines()));
            }
}

// Every run of the test takes new seeds, so that --gtest_repeat searches on.
TEST(KeptLine, IsTheLineOfAFreshReductionAfterAnySequence) {
    static std::uint64_t run = 0;
    constexpr int Sequences = 200;
    for (int i = 0; i < Sequences; ++i) {
        const std::uint64_t seed = run * Sequences + static_cast<std::uint64_t>(i);
        const std::vector<Op> ops = MakeSequence(seed, 300);
        if (FirstDifference(ops) >= 0) {
            const std::vector<Op> fewer = Shrink(ops);
            FAIL() << "seed " << seed << ":\n" << Describe(fewer) << Lines(fewer);
        }
    }
    ++run;
}

}  // namespace
