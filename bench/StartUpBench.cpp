// Start-up as a user sees it: whole programs, from exec to the first frame
// of their window on a real X server (the first X DAMAGE event of the
// window they map). The application against a bare main window with the
// same texts; the two take turns, so that a change of the machine's load
// during the run touches both alike.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/Pairs.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Watches the X server for the first window a started program maps and the
// first damage to it.
class FirstFrameWatch {
public:
    explicit FirstFrameWatch(const std::string& display) : display_(display) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_) != 0) return;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (damage == nullptr || damage->present == 0) return;
        damageNotify_ = static_cast<std::uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY);
        std::free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;  // creations and maps of top-level windows
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        ready_ = true;
    }
    ~FirstFrameWatch() { xcb_disconnect(connection_); }
    FirstFrameWatch(const FirstFrameWatch&) = delete;
    FirstFrameWatch& operator=(const FirstFrameWatch&) = delete;

    bool Ready() const { return ready_; }

    // Seconds from starting `path` to the first damage of the window it
    // maps; negative when that does not come within ten seconds. The program
    // is killed afterwards.
    double TimeToFirstFrame(const std::string& path) {
        while (xcb_generic_event_t* stale = xcb_poll_for_event(connection_)) std::free(stale);
        std::vector<std::string> variables = {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string text = *variable;
            if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("QT_QPA_PLATFORM=", 0) != 0) variables.push_back(text);
        }
        std::vector<char*> envp;
        for (std::string& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string program = path;
        char* const argv[] = {program.data(), nullptr};

        const Clock::time_point start = Clock::now();
        pid_t child = 0;
        if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
        // A damage object on every window made at the top level from its
        // creation on, so that no drawing after the map can come first.
        double seconds = -1;
        std::vector<std::pair<xcb_window_t, xcb_damage_damage_t>> watched;
        std::vector<xcb_window_t> mapped;
        while (seconds < 0 && Clock::now() - start < std::chrono::seconds(10)) {
            pollfd wait{xcb_get_file_descriptor(connection_), POLLIN, 0};
            xcb_generic_event_t* event = xcb_poll_for_event(connection_);
            if (event == nullptr) {
                if (xcb_connection_has_error(connection_) != 0) break;
                ::poll(&wait, 1, 100);
                continue;
            }
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
                if (created->parent == root_ && created->override_redirect == 0) {
                    const xcb_damage_damage_t damage = xcb_generate_id(connection_);
                    xcb_damage_create(connection_, damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(connection_);
                    watched.emplace_back(created->window, damage);
                }
            } else if (type == XCB_MAP_NOTIFY) {
                mapped.push_back(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
            } else if (type == damageNotify_) {
                const auto* damaged = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
                if (std::find(mapped.begin(), mapped.end(), damaged->drawable) != mapped.end())
                    seconds = std::chrono::duration<double>(Clock::now() - start).count();
            }
            std::free(event);
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        for (const auto& [window, damage] : watched) xcb_damage_destroy(connection_, damage);
        xcb_flush(connection_);
        return seconds;
    }

private:
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t damageNotify_ = 0;
    bool ready_ = false;
};

// Each iteration starts both programs once, in turns: ours first in even
// iterations, the reference first in odd ones. Counters: each one's mean
// time per start, in seconds.
void WholeProgram(benchmark::State& state) {
    const char* display = std::getenv("ASL_BENCH_DISPLAY");
    if (display == nullptr) {
        state.SkipWithError("no X server: set ASL_BENCH_DISPLAY (scripts/bench.sh starts Xvfb)");
        return;
    }
    // One connection for every repetition: a new one now and then found the
    // server not ready, and a repetition that fails spoils the statistics.
    static FirstFrameWatch watch(display);
    if (!watch.Ready()) {
        state.SkipWithError("the X server or its DAMAGE extension is missing");
        return;
    }
    double ours = 0, reference = 0;
    bool oursFirst = true;
    int missed = 0;
    // A start whose first frame the watch missed is started again.
    const auto time = [&](const char* program) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const double seconds = watch.TimeToFirstFrame(program);
            if (seconds >= 0) return seconds;
            ++missed;
        }
        return -1.0;
    };
    for (auto _ : state) {
        const double a = time(oursFirst ? ASL_PROGRAM : ASL_PROBE_BARE);
        const double b = time(oursFirst ? ASL_PROBE_BARE : ASL_PROGRAM);
        ours += oursFirst ? a : b;
        reference += oursFirst ? b : a;
        oursFirst = !oursFirst;
    }
    state.counters["missed"] = missed;
    state.counters["ours"] = benchmark::Counter(ours, benchmark::Counter::kAvgIterations);
    state.counters["reference"] = benchmark::Counter(reference, benchmark::Counter::kAvgIterations);
}

[[maybe_unused]] const bool added = bench::AddPairs({
    {"start-up, exec to the first frame on Xvfb (first X DAMAGE of the window): array-save-load / a bare "
     "QMainWindow with the same title, labels, buttons, menu texts and fonts, no chart (alternating)",
     "StartUp/WholeProgram/real_time:ours",
     "StartUp/WholeProgram/real_time:reference",
     "<= 1.1"},
});

}  // namespace

BENCHMARK(WholeProgram)
    ->Name("StartUp/WholeProgram")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(bench::Repetitions)
    ->Iterations(12);
