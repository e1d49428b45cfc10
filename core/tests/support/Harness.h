#pragma once

// The real commands wired to the stand-ins of the window, and the
// bit-exact comparison of their state with the reference model.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "core/FileCommands.h"
#include "core/PlotCommands.h"
#include "core/PointStore.h"
#include "core/Series.h"
#include "core/tests/support/Fakes.h"
#include "core/tests/support/ReferenceModel.h"

namespace robustness {

// A series' calls in the model's terms.
inline refmodel::SeriesLog ModelLog(const fakes::FakeSeries& series) {
    refmodel::SeriesLog log;
    for (const auto& c : series.calls) log.push_back(refmodel::SeriesCall{c.clear, c.x, c.y, c.label, c.color});
    return log;
}

// The store between two fenced regions, so that a write just outside the
// arrays (which AddressSanitizer cannot see inside one object) is noticed.
struct FencedStore {
    static constexpr unsigned char kFence = 0xA5;
    FencedStore() {
        before.fill(kFence);
        after.fill(kFence);
    }
    bool FencesIntact() const {
        for (unsigned char b : before)
            if (b != kFence) return false;
        for (unsigned char b : after)
            if (b != kFence) return false;
        return true;
    }
    std::array<unsigned char, 256> before{};
    core::PointStore store;
    std::array<unsigned char, 256> after{};
};

// How many array entries a stored count stands for.
inline std::size_t EntriesOf(std::int32_t count) {
    return static_cast<std::size_t>(std::clamp(count, 0, core::PointStore::Capacity));
}

inline constexpr core::WindowHandle kOwner = 0x5150;

// One main window's worth of commands over stand-ins.
struct World {
    explicit World(char separator = '.') : locale(separator) {}

    FencedStore fenced;
    core::PointStore& store = fenced.store;
    fakes::FakeChart chart;
    fakes::FakeDialog saveDialog;
    fakes::FakeDialog openDialog;
    fakes::FakeMessageBox messageBox;
    fakes::FakeLocale locale;
    core::PlotCommands plot{store, chart};
    core::FileCommands files{store, chart, core::FileCommandWindow{saveDialog, openDialog, messageBox, kOwner, locale}};
};

// Runs the load command; how it ended, with the error display's message.
inline refmodel::Result LoadCommand(World& w) {
    try {
        w.files.Load();
    } catch (const core::EConvertError& e) {
        return {refmodel::Outcome::ConvertError, e.what()};
    } catch (const core::EFileOpenError& e) {
        return {refmodel::Outcome::OpenError, e.what()};
    }
    return {};
}

// ---- comparison with the model, bit for bit ----

inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline std::string Show(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

// The model's mirror of a real store.
inline refmodel::Store ModelOf(const core::PointStore& s) {
    return refmodel::Store{s.ArrayX, s.ArrayY, s.ReadX, s.ReadY, s.PointCount};
}

inline refmodel::State ModelOf(const World& w) {
    return refmodel::State{ModelOf(w.store), ModelLog(w.chart.series1), ModelLog(w.chart.series2)};
}

// Empty when equal, otherwise the first difference.
inline std::string StoreDifference(const refmodel::Store& real, const refmodel::Store& model) {
    if (real.count != model.count)
        return "PointCount " + std::to_string(real.count) + " != " + std::to_string(model.count);
    for (std::size_t i = 0; i < real.x.size(); ++i) {
        if (!SameBits(real.x[i], model.x[i]))
            return "ArrayX[" + std::to_string(i) + "] " + Show(real.x[i]) + " != " + Show(model.x[i]);
        if (!SameBits(real.y[i], model.y[i]))
            return "ArrayY[" + std::to_string(i) + "] " + Show(real.y[i]) + " != " + Show(model.y[i]);
    }
    if (!SameBits(real.readX, model.readX)) return "ReadX " + Show(real.readX) + " != " + Show(model.readX);
    if (!SameBits(real.readY, model.readY)) return "ReadY " + Show(real.readY) + " != " + Show(model.readY);
    return {};
}

inline std::string StoreDifference(const core::PointStore& real, const refmodel::Store& model) {
    return StoreDifference(ModelOf(real), model);
}

inline std::string LogDifference(const std::string& name,
                                 const refmodel::SeriesLog& real,
                                 const refmodel::SeriesLog& model) {
    for (std::size_t i = 0; i < real.size() && i < model.size(); ++i) {
        const auto& a = real[i];
        const auto& b = model[i];
        if (a.clear != b.clear || !SameBits(a.x, b.x) || !SameBits(a.y, b.y) || a.label != b.label ||
            a.color != b.color) {
            auto show = [](const refmodel::SeriesCall& c) {
                return c.clear ? std::string("Clear()")
                               : "AddXY(" + Show(c.x) + ", " + Show(c.y) + ", \"" + c.label + "\", " +
                                     std::to_string(c.color) + ")";
            };
            return name + " call " + std::to_string(i) + ": " + show(a) + " != " + show(b);
        }
    }
    if (real.size() != model.size())
        return name + " has " + std::to_string(real.size()) + " calls, expected " + std::to_string(model.size());
    return {};
}

// Two states, compared as the real one is with the model.
inline std::string StateDifference(const refmodel::State& real, const refmodel::State& model) {
    if (auto d = StoreDifference(real.store, model.store); !d.empty()) return d;
    if (auto d = LogDifference("Series1", real.series1, model.series1); !d.empty()) return d;
    return LogDifference("Series2", real.series2, model.series2);
}

inline std::string StateDifference(const World& w, const refmodel::State& model) {
    if (auto d = StateDifference(ModelOf(w), model); !d.empty()) return d;
    if (!w.fenced.FencesIntact()) return "a write landed outside the point store";
    return {};
}

}  // namespace robustness
