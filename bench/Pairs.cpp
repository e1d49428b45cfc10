#include "Pairs.h"

#ifdef ASL_BENCH_WINDOW
#include "Fonts.h"
#endif

namespace bench {

std::vector<Pair> Pairs() {
    std::vector<Pair> pairs;
    for (const char* size : {"100", "10000", "100000", "1000000"})
        pairs.push_back({std::string("full repaint, ") + size + " points per series",
                         std::string("FullRepaint/TChart/") + size + "/real_time",
                         std::string("FullRepaint/QtCharts/") + size + "/real_time",
                         std::string(size) == "1000000" ? "<= 0.1, and ours < 16 ms" : ""});
    for (const char* size : {"100", "10000", "100000", "1000000"})
        pairs.push_back({std::string("unchanged repaint, ") + size + " points per series",
                         std::string("UnchangedRepaint/TChart/") + size + "/real_time",
                         std::string("UnchangedRepaint/QtCharts/") + size + "/real_time", ""});
    pairs.push_back({"unchanged repaint, TChart 1000000 / 100 points", "UnchangedRepaint/TChart/1000000/real_time",
                     "UnchangedRepaint/TChart/100/real_time", "<= 2"});
#ifdef ASL_BENCH_CORE
    pairs.push_back({"save: WriteArrayFile / stdio writer", "Save/WriteArrayFile", "Save/stdio", "<= 2"});
    pairs.push_back({"load: ReadArrayFile / stdio reader", "Load/ReadArrayFile", "Load/stdio", "<= 2"});
    for (const char* size : {"0", "100000", "1000000"}) {
        pairs.push_back({std::string("load command into ") + size + " / into 0 points",
                         std::string("LoadCommand/") + size + "/real_time", "LoadCommand/0/real_time",
                         std::string(size) == "1000000" ? "ours < 10 ms" : ""});
        pairs.push_back({std::string("plot command into ") + size + " / into 0 points",
                         std::string("PlotCommand/") + size + "/real_time", "PlotCommand/0/real_time", ""});
    }
#endif
#ifdef ASL_BENCH_WINDOW
    pairs.push_back({"start-up to first frame: TForm1 / bare QMainWindow", "StartUp/InProcess/real_time:ours",
                     "StartUp/InProcess/real_time:reference", "<= 1.2"});
    pairs.push_back({"start-up, whole program: TForm1 / bare QMainWindow", "StartUp/WholeProgram/real_time:ours",
                     "StartUp/WholeProgram/real_time:reference", "<= 1.2"});
#endif
    return pairs;
}

void PrepareApplication() {
#ifdef ASL_BENCH_WINDOW
    fonts::InstallSubstitutions();
#endif
}

}  // namespace bench
