#pragma once

// Stand-ins for what the commands use of the main window, for tests.

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Dialogs.h"
#include "core/Series.h"

namespace fakes {

// One call on a series: Clear(), or AddXY with its arguments.
struct SeriesCall {
    bool clear = false;
    double x = 0.0;
    double y = 0.0;
    std::string label;
    core::TColor color = core::NoPointColor;

    bool operator==(const SeriesCall&) const = default;
};

inline SeriesCall Added(double x, double y) { return SeriesCall{false, x, y, "", core::NoPointColor}; }
inline SeriesCall Cleared() { return SeriesCall{true, 0.0, 0.0, "", core::NoPointColor}; }

// Records every call in order; `journal`, when set, also gets the series'
// number for each call, so that the order across series shows.
class FakeSeries : public core::ISeries {
public:
    int AddXY(double x, double y, const std::string& label, core::TColor color) override {
        if (static_cast<int>(calls.size()) == failingAdd) throw std::bad_alloc();
        calls.push_back(SeriesCall{false, x, y, label, color});
        if (journal != nullptr) journal->push_back(number);
        return static_cast<int>(calls.size()) - 1;
    }
    // Takes the addition back out of the record.
    void Delete(int index) noexcept override {
        if (index >= 0 && index < static_cast<int>(calls.size()))
            calls.erase(calls.begin() + static_cast<std::ptrdiff_t>(index));
    }
    void Clear() override {
        calls.push_back(Cleared());
        if (journal != nullptr) journal->push_back(number);
    }

    std::vector<SeriesCall> calls;
    std::vector<int>* journal = nullptr;
    int number = 0;
    int failingAdd = -1;  // the call, counted from 0, that runs out of memory
};

class FakeChart : public core::ISeriesList {
public:
    FakeChart() {
        series1.journal = &journal;
        series1.number = 1;
        series2.journal = &journal;
        series2.number = 2;
    }
    FakeChart(const FakeChart&) = delete;
    FakeChart& operator=(const FakeChart&) = delete;

    core::ISeries& Series(int position) override {
        if (position == 0) return series1;
        if (position == 1) return series2;
        throw std::out_of_range("no series at position " + std::to_string(position));
    }

    FakeSeries series1;
    FakeSeries series2;
    std::vector<int> journal;  // 1 or 2 for each call, in call order
};

// Confirms or cancels as told; a confirmed name is kept between uses.
class FakeDialog : public core::IFileDialog {
public:
    bool Execute() override {
        ++shown;
        if (confirms) name = nextName;
        return confirms;
    }
    std::string FileName() const override { return name; }

    void WillChoose(std::string file) {
        confirms = true;
        nextName = std::move(file);
    }
    void WillCancel() { confirms = false; }

    bool confirms = false;
    std::string nextName;
    std::string name;
    int shown = 0;
};

struct MessageBoxCall {
    core::WindowHandle owner = 0;
    std::string text;
    std::string caption;
    unsigned flags = 0;

    bool operator==(const MessageBoxCall&) const = default;
};

class FakeMessageBox : public core::IMessageBox {
public:
    int MessageBoxA(core::WindowHandle owner,
                    const std::string& text,
                    const std::string& caption,
                    unsigned flags) override {
        calls.push_back(MessageBoxCall{owner, text, caption, flags});
        return 1;  // OK
    }

    std::vector<MessageBoxCall> calls;
};

class FakeLocale : public core::IUserLocale {
public:
    explicit FakeLocale(char decimalSeparator = '.') : separator(decimalSeparator) {}
    char DecimalSeparator() const override { return separator; }

    char separator;
};

}  // namespace fakes
