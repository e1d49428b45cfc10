// Hostile files through the real load command. Every row starts from a
// window that has plotted once and whose scratch values are (-1.5, 2.5), so
// that entries taken from the scratch values are told apart from zeros.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Exceptions.h"
#include "core/tests/support/ChildProcess.h"
#include "core/tests/support/Harness.h"
#include "core/tests/support/TableRows.h"
#include "core/tests/support/TestFiles.h"

namespace robustness {
namespace {

namespace fs = std::filesystem;
using testfiles::CanActAsUnprivileged;
using testfiles::ChildLimits;
using testfiles::RecordsOfPlot;
using testfiles::RowTestName;
using testfiles::RunInChild;
using testfiles::TempFolder;
using testfiles::WriteBytes;

using refmodel::Outcome;
using Point = std::pair<double, double>;
using namespace std::string_literals;

// The two values differ and neither is zero, so a pair shows where reading stopped: a record that
// fails at its second number leaves one like (3, 2.5), and one that fails at its first leaves
// (-1.5, 2.5) whole.
constexpr Point kScratch{-1.5, 2.5};  // ReadX and ReadY before every load

// The message is compared for every outcome, but `count` and `loaded` matter only for Done: after
// any other outcome the state must equal the one before the load.
struct Expected {
    Outcome outcome = Outcome::Done;
    std::string message;  // "{path}" stands for the loaded path
    // The count as stored, not as written in the file: a count line of 1000 gives 100 here, and
    // -1e308 gives the smallest 32-bit value with no entries at all.
    std::int32_t count = 0;
    std::vector<Point> loaded;  // the entries from index 0 up to the count
};

// `text` is the part of the count line that the message quotes. The rows expect at most nine
// characters of it: a line of a million spaces is quoted as nine spaces.
Expected ConvertError(std::string text) { return {Outcome::ConvertError, refmodel::ConvertErrorMessage(text), 0, {}}; }
// The path is not known when the table is built, since each row gets its own folder, so a
// placeholder stands in until LoadAndCompare fills it in.
Expected OpenError() { return {Outcome::OpenError, refmodel::OpenErrorMessage("{path}"), 0, {}}; }
Expected Loaded(std::int32_t count, std::vector<Point> loaded) { return {Outcome::Done, "", count, std::move(loaded)}; }
// `points`, then the last of them (or the scratch values) up to `total`.
std::vector<Point> PaddedTo(std::size_t total, std::vector<Point> points) {
    // Entries that could not be read repeat the last values read: PaddedTo(3, {{1, 2}}) is (1, 2)
    // three times, and PaddedTo(100, {}) is the scratch pair a hundred times. `total` must not be
    // below the number of points, or the resize would cut some off.
    const Point last = points.empty() ? kScratch : points.back();
    points.resize(total, last);
    return points;
}
// Records 1 to n of a file saved after a plot command.
std::vector<Point> Plotted(int n) {
    std::vector<Point> points;
    // Record numbers start at 1 while entries start at 0, so Plotted(3) is (1, 2), (2, 4), (3, 6)
    // at indices 0 to 2.
    for (int i = 1; i <= n; ++i) points.emplace_back(i, 2 * i);
    return points;
}

// Where the load command is pointed, when not at a file of the row's bytes.
using PathMaker = std::function<std::string(const TempFolder&)>;

// A row has either `bytes` or `special`, and PathOf chooses by whether `bytes` is set. Rows are
// filled by position, so the order of the fields matters: the row without read permission passes
// nullopt for `bytes` just to reach the last field.
struct Row {
    const char* name;
    PathMaker special;  // unset: the file holds `bytes`
    Expected expected;
    std::optional<std::string> bytes = std::nullopt;  // also cross-checked with the model
    bool unprivileged = false;                        // load as a user without privileges
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of a dump of the
// struct.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

Row FileRow(const char* name, std::string bytes, Expected expected) {
    return Row{name, nullptr, std::move(expected), std::move(bytes)};
}

// The file the row's load is pointed at.
std::string PathOf(const Row& row, const TempFolder& dir) {
    // An empty string still counts as bytes, as in the row "empty", which loads a file of length
    // zero. Without bytes `special` must be set, because calling an empty std::function throws.
    if (!row.bytes) return row.special(dir);
    const auto path = dir / "hostile.txt";
    WriteBytes(path, *row.bytes);
    return path.string();
}

// A Unix socket bound at `path`; it stays open, as a listening program's would.
std::string BoundSocket(const fs::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path exactly as long as sun_path is refused too, because one byte must remain for the
    // terminating NUL.
    if (fd < 0 || path.native().size() >= sizeof address.sun_path) throw std::runtime_error("no socket");
    // copy() writes no terminator; the NUL after the path comes from the zero-initialised address.
    path.native().copy(address.sun_path, sizeof address.sun_path - 1);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0)
        throw std::runtime_error("cannot bind a socket");
    return path.string();
}

// A block device: one of the system's, or a node made here (root only).
std::string BlockDevice(const TempFolder& dir) {
    // With the error code, a /dev that cannot be opened gives an end iterator instead of an
    // exception, so the loop is skipped and the node below is tried.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev", ec))
        if (entry.is_block_file(ec)) return entry.path().string();
    const auto node = dir / "block.txt";
    // Creating a device node needs privileges, so an ordinary user on a system without a visible
    // block device gets the exception, and the row fails in its setup.
    if (mknod(node.c_str(), S_IFBLK | 0600, makedev(7, 0)) != 0)
        throw std::runtime_error("no block device in /dev and mknod failed");
    return node.string();
}

// 2^-1075, exactly halfway between 0 and the smallest denormal double.
const std::string kHalfDenormMin =
    "2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828234772285886546332835517796989819938739800539093906315035659515570226392290858392449105184435931802849936536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338409351978015531246597263579574622766465272827220056374006485499977096599470454020828166226237857393450736339007967761930577506740176324673600968951340535537458516661134223766678604162159680461914467291840300530057530849048765391711386591646239524912623653881879636239373280423891018672348497668235089863388587925628302755995657524455507255189313690836254779186948667994968324049705821028513185451396213837722826145437693412532098591327667236328125e-324";

// The same, then a 1 far beyond the 767 digits that decide any rounding.
std::string AboveHalfDenormMin() {
    // The extra digits go in before the 'e', since after it they would change the exponent. A
    // parser that drops the far digits sees an exact tie and gives 0, where the row expects the
    // smallest denormal.
    const auto e = kHalfDenormMin.find('e');
    return kHalfDenormMin.substr(0, e) + std::string(2000, '0') + "1" + kHalfDenormMin.substr(e);
}

// The expected values follow how a load reads: a count from the first line, then three numbers a
// record (its number, x and y), with line ends between them counting as mere spaces. So "2\n1
// 1.5.3  5  \n2  6  7  \n" gives 1, 1.5 and .3 to the first record and 5, 2 and 6 to the second,
// hence (1.5, 0.3) and (2, 6). Once a number cannot be read, nothing after it is, and the
// remaining entries repeat the scratch values as they then stand.
std::vector<Row> HostileFiles() {
    // As a count line, nine of these digits are used: 111111111, which is stored as 100. No record
    // is read after it, so that row expects 100 scratch pairs.
    const std::string million(1'000'000, '1');
    const std::string eightMiB(8u << 20, ' ');
    // A count this low holds no entries, so its row lists none and the scratch values stay as they
    // were.
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    return {
        FileRow("empty", "", ConvertError("")),
        FileRow("only a line end", "\n", ConvertError("")),
        FileRow("only a CRLF line end", "\r\n", ConvertError("")),
        FileRow("byte-order mark before the count",
                "\xEF\xBB\xBF"
                "3\n" +
                    RecordsOfPlot(3),
                ConvertError("\xEF\xBB\xBF"
                             "3")),
        FileRow("binary: ELF header",
                "\x7F"
                "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0"s,
                ConvertError("\x7F"
                             "ELF\x02\x01\x01")),
        FileRow("binary: high bytes, then a line end", "\xFF\xFE\x80\n\x01\x02\x03"s, ConvertError("\xFF\xFE\x80")),
        FileRow("binary: PNG signature (CR dropped, Ctrl-Z ends)",
                "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s,
                ConvertError("\x89PNG")),
        FileRow("NUL bytes only", std::string(64, '\0'), ConvertError("")),
        FileRow("NUL bytes before a line end", "\0\0\0\n1  1  2  \n"s, ConvertError("")),
        FileRow(
            "NUL after the count digit ends the count text", "3\0junk\n1  1  2  \n"s, Loaded(3, PaddedTo(3, {{1, 2}}))),
        FileRow(
            "NUL inside a record stops the reading", "2\n1  1\0  2  \n2  2  4  \n"s, Loaded(2, {{1, 2.5}, {1, 2.5}})),
        FileRow("count line of a million digits: 9 used, stream failed",
                million + "\n" + RecordsOfPlot(3),
                Loaded(100, PaddedTo(100, {}))),
        FileRow("count line of a million spaces", std::string(1'000'000, ' ') + "\n", ConvertError("         ")),
        FileRow(
            "record line with 8 MiB of spaces", "2\n1  5" + eightMiB + "7  \n2  8  9  \n", Loaded(2, {{5, 7}, {8, 9}})),
        FileRow("record of 8 MiB of digits overflows",
                "1\n1  " + std::string(8u << 20, '9') + "  3  \n",
                Loaded(1, {kScratch})),
        FileRow("record of 8 MiB of fraction digits",
                "1\n1  1." + std::string(8u << 20, '0') + "  2  \n",
                Loaded(1, {{1, 2}})),
        FileRow("records 1e308, -1e308, 1e-320, -1e-320",
                "2\n1  1e308  -1e308  \n2  1e-320  -1e-320  \n",
                Loaded(2, {{1e308, -1e308}, {1e-320, -1e-320}})),
        FileRow("record with 150000 digits and exponent -150000 is 1",
                "1\n1  1" + std::string(150000, '0') + "e-150000  2  \n",
                Loaded(1, {{1, 2}})),
        FileRow("record 0.(150000 zeros)1e150001 is 1",
                "1\n1  0." + std::string(150000, '0') + "1e150001  2  \n",
                Loaded(1, {{1, 2}})),
        FileRow("record exactly halfway to the smallest denormal rounds to 0",
                "1\n1  " + kHalfDenormMin + "  2  \n",
                Loaded(1, {{0, 2}})),
        FileRow("record a hair above halfway rounds to the smallest denormal",
                "1\n1  " + AboveHalfDenormMin() + "  2  \n",
                Loaded(1, {{std::numeric_limits<double>::denorm_min(), 2}})),
        FileRow("record with an exponent of 20 digits",
                "2\n1  1e-99999999999999999999  0e99999999999999999999  \n",
                Loaded(2, {{0, 0}, {0, 0}})),
        FileRow("record 1e999 fails and stops the reading",
                "2\n1  1e999  5  \n2  6  7  \n",
                Loaded(2, {kScratch, kScratch})),
        FileRow("record -1e999", "1\n1  3  -1e999  \n", Loaded(1, {{3, 2.5}})),
        FileRow("record nan", "1\n1  nan  5  \n", Loaded(1, {kScratch})),
        FileRow("record inf", "1\n1  inf  5  \n", Loaded(1, {kScratch})),
        FileRow("record -inf", "1\n1  5  -inf  \n", Loaded(1, {{5, 2.5}})),
        FileRow("record 0x10: 0 read, then x fails", "1\n1  0x10  5  \n", Loaded(1, {{0, 2.5}})),
        FileRow("record 1.5.3: 1.5 then .3", "2\n1  1.5.3  5  \n2  6  7  \n", Loaded(2, {{1.5, 0.3}, {2, 6}})),
        FileRow("record 12abc: 12, then abc fails", "1\n1  12abc  5  \n", Loaded(1, {{12, 2.5}})),
        FileRow("record with an exponent mark and no digits", "1\n1  3e  5  \n", Loaded(1, {kScratch})),
        FileRow("carriage return inside a number vanishes", "2\n1  1\r5  2  \n", Loaded(2, {{15, 2}, {15, 2}})),
        FileRow("count 1e308 is stored as 100", "1e308\n" + RecordsOfPlot(100), Loaded(100, Plotted(100))),
        FileRow("count -1e308 is stored as the smallest count", "-1e308\n" + RecordsOfPlot(3), Loaded(kMin, {})),
        FileRow("count 1e-320 is zero", "1e-320\n" + RecordsOfPlot(3), Loaded(0, {})),
        FileRow("count 1e999", "1e999\n" + RecordsOfPlot(3), ConvertError("1e999")),
        FileRow("count nan", "nan\n", ConvertError("nan")),
        FileRow("count inf", "inf\n", ConvertError("inf")),
        FileRow("count 0x10", "0x10\n", ConvertError("0x10")),
        FileRow("count 1.5.3", "1.5.3\n", ConvertError("1.5.3")),
        FileRow("count 12abc", "12abc\n", ConvertError("12abc")),
        FileRow("count 100 with no record", "100\n", Loaded(100, PaddedTo(100, {}))),
        FileRow("count 100 with 1 record", "100\n" + RecordsOfPlot(1), Loaded(100, PaddedTo(100, Plotted(1)))),
        FileRow("count 100 with 60 records", "100\n" + RecordsOfPlot(60), Loaded(100, PaddedTo(100, Plotted(60)))),
        FileRow("count 100 with 99 records", "100\n" + RecordsOfPlot(99), Loaded(100, PaddedTo(100, Plotted(99)))),
        FileRow("count 1000 is stored as 100", "1000\n" + RecordsOfPlot(100), Loaded(100, Plotted(100))),
        FileRow("count line with a leading tab", "\t5\n" + RecordsOfPlot(5), ConvertError("\t5")),
        FileRow("count line with a trailing tab", "5\t\n" + RecordsOfPlot(5), ConvertError("5\t")),
        FileRow(
            "CR-only line ends make one long line", "3\r1  1  2  \r2  2  4  \r3  3  6  \r", ConvertError("31  1  2 ")),
        FileRow("CR-only line end after the count alone", "5\r", Loaded(5, PaddedTo(5, {}))),
        FileRow("Ctrl-Z ends the file before record 2",
                "2\n1  1  2  \n\x1A"
                "2  2  4  \n",
                Loaded(2, {{1, 2}, {1, 2}})),
        Row{"a folder",
            [](const TempFolder& dir) {
                // The folder exists and has an ordinary file's name, so neither a missing path nor
                // an odd name can be the reason for the error.
                fs::create_directory(dir / "folder.txt");
                return (dir / "folder.txt").string();
            },
            OpenError()},
        Row{"a missing file", [](const TempFolder& dir) { return (dir / "missing.txt").string(); }, OpenError()},
        Row{"a symbolic link loop",
            [](const TempFolder& dir) {
                // A link may be made before its target exists, so the first can point at the
                // second. Resolving either then goes round until the system gives up with an
                // error.
                fs::create_symlink(dir / "loop-b.txt", dir / "loop-a.txt");
                fs::create_symlink(dir / "loop-a.txt", dir / "loop-b.txt");
                return (dir / "loop-a.txt").string();
            },
            OpenError()},
        Row{"a sparse 4 GiB file of NUL bytes",
            [](const TempFolder& dir) {
                const auto path = dir / "sparse.txt";
                WriteBytes(path, "");
                // Growing the file leaves a hole that reads as NUL bytes and takes almost no disk
                // space. The shift is done in uintmax_t because 4 << 30 is 4294967296, too large
                // for a 32-bit int.
                fs::resize_file(path, std::uintmax_t{4} << 30);
                return path.string();
            },
            ConvertError("")},
        Row{"a 4 GiB file whose first records are good",
            [](const TempFolder& dir) {
                const auto path = dir / "huge.txt";
                WriteBytes(path, "3\n" + RecordsOfPlot(3));
                // The hole begins after record 3, so the count of 3 is met before any NUL byte has
                // to be interpreted.
                fs::resize_file(path, std::uintmax_t{4} << 30);
                return path.string();
            },
            Loaded(3, Plotted(3))},
        // Not regular files: refused at once, never waited on.
        Row{"a FIFO that no process writes to",
            [](const TempFolder& dir) {
                // A plain blocking open of a FIFO for reading waits until some process opens it
                // for writing, so a load that simply opened this path would hang.
                if (mkfifo((dir / "pipe.txt").c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
                return (dir / "pipe.txt").string();
            },
            OpenError()},
        Row{"a FIFO that a process writes to slowly",
            [](const TempFolder& dir) {
                const auto path = dir / "slow-pipe.txt";
                if (mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
                // The writer stays open, as a slow writing program's would.
                const int writer = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                // The six bytes end in the middle of record 1, and the open writer means that no
                // end of file follows, so a load that read them would wait for the rest.
                if (writer < 0 || write(writer, "3\n1  1", 6) != 6) throw std::runtime_error("cannot write the FIFO");
                return path.string();
            },
            OpenError()},
        Row{"a socket", [](const TempFolder& dir) { return BoundSocket(dir / "socket.txt"); }, OpenError()},
        Row{"/dev/zero", [](const TempFolder&) { return std::string("/dev/zero"); }, OpenError()},
        Row{"/dev/null", [](const TempFolder&) { return std::string("/dev/null"); }, OpenError()},
        Row{"a block device", [](const TempFolder& dir) { return BlockDevice(dir); }, OpenError()},
        Row{"a file without read permission",
            [](const TempFolder& dir) {
                const auto path = dir / "secret.txt";
                WriteBytes(path, "3\n" + RecordsOfPlot(3));
                // This replaces the whole mode, leaving only the owner's write bit. The content is
                // a good file of three records, so a load that got past the permissions would end
                // as Done and fail the row.
                fs::permissions(path, fs::perms::owner_write);
                return path.string();
            },
            OpenError(),
            std::nullopt,
            true},
    };
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // Only the first occurrence is replaced, and a text without it comes back unchanged, as
    // messages that carry no path must.
    if (auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The window every row starts from.
World& PlottedWindow(World& w) {
    w.plot.Plot();
    // Set after the plot, so that these values hold whatever the plot itself does to them.
    w.store.ReadX = kScratch.first;
    w.store.ReadY = kScratch.second;
    return w;
}

// What the row says the state is after its load from `before`.
refmodel::State ExpectedState(const refmodel::State& before, const Expected& expected) {
    // The copy carries over everything the load should leave alone. For an outcome other than Done
    // it is returned as it is, which makes each failing row also check that a failed load changes
    // nothing.
    refmodel::State want = before;
    if (expected.outcome != Outcome::Done) return want;
    want.store.count = expected.count;
    // The second bound keeps the index inside the row's list even if the row lists fewer entries
    // than its count calls for.
    for (std::size_t i = 0; i < EntriesOf(expected.count) && i < expected.loaded.size(); ++i) {
        const auto [x, y] = expected.loaded[i];
        // Each entry also passes through the scratch values, so they end as the last entry: after
        // the row "record -1e999" they are 3 and 2.5. With no entries they keep their values from
        // before the load.
        want.store.x[i] = want.store.readX = x;
        want.store.y[i] = want.store.readY = y;
        // Points are added to those already in the series, and their first coordinate is the index
        // from 0, not the record's number: record 1 with (1, 2) adds (0, 1) to the first series
        // and (0, 2) to the second.
        refmodel::AddPoint(want.series1, static_cast<double>(i), x);
        refmodel::AddPoint(want.series2, static_cast<double>(i), y);
    }
    return want;
}

// Loads `path` into a plotted window; empty when the row's expectation holds.
std::string LoadAndCompare(const std::string& path, const Expected& expected) {
    World w;
    PlottedWindow(w);
    // Taken before the load, since the expected state is built from it and the load changes `w`.
    const refmodel::State before = ModelOf(w);

    // The path has to be set before the command runs, because the command gets it from the dialog.
    w.openDialog.WillChoose(path);
    const auto [outcome, message] = LoadCommand(w);
    // The checks run from the coarsest to the finest and the first difference is returned, so a
    // wrong outcome is reported with its message rather than as a difference in state.
    if (outcome != expected.outcome)
        return "outcome " + std::to_string(static_cast<int>(outcome)) + " (" + message + "), expected " +
               std::to_string(static_cast<int>(expected.outcome));
    if (!w.messageBox.calls.empty()) return "the load showed a message box";
    const std::string wantMessage = Replace(expected.message, "{path}", path);
    if (message != wantMessage) return "message \"" + message + "\", expected \"" + wantMessage + "\"";
    return StateDifference(w, ExpectedState(before, expected));
}

class HostileFile : public ::testing::TestWithParam<Row> {};

TEST_P(HostileFile, LoadEndsWithTheOutcomeOfItsRow) {
    const Row& row = GetParam();
    TempFolder dir;
    // The file is made here in the parent, with the parent's rights, so a row loaded without
    // privileges can still be set up, and a socket or FIFO opened for the row is still held open
    // during the child's load.
    const std::string path = PathOf(row, dir);

    // Guards the table itself: a Done row must list exactly the entries its stored count holds,
    // and any other row must list none.
    ASSERT_EQ(row.expected.loaded.size(), row.expected.outcome == Outcome::Done ? EntriesOf(row.expected.count) : 0u)
        << "bad table row";
    // Rows that name a special path have no bytes to give the model, so they are checked against
    // the table alone.
    if (row.bytes) {  // the table and the reference model must agree
        World w;
        refmodel::State model = ModelOf(PlottedWindow(w));
        // Built before LoadBytes runs, because that call changes `model` in place.
        const refmodel::State want = ExpectedState(model, row.expected);
        const auto result = refmodel::LoadBytes(model, *row.bytes, '.');
        ASSERT_EQ(result.outcome, row.expected.outcome) << "reference model disagrees with the table";
        ASSERT_EQ(result.message, row.expected.message) << "reference model disagrees with the table";
        ASSERT_EQ(StateDifference(model, want), "") << "reference model disagrees with the table";
    }
    // Each row loads in a child: a crash or a hang fails the row, not the run.
    ChildLimits limits;
    if (row.unprivileged) {
        // Root may read a file whatever its mode, so without dropping privileges the load would
        // succeed and the row would fail for the wrong reason; it is skipped instead.
        if (!CanActAsUnprivileged()) GTEST_SKIP() << "running as root and unable to drop privileges with setuid";
        limits.unprivileged = true;
    }
    // An empty string means success. A difference found by LoadAndCompare and a child that ended
    // abnormally both come back as text, which the failure then shows.
    EXPECT_EQ(RunInChild([&] { return LoadAndCompare(path, row.expected); }, limits), "");
}

// Rows keep their numbers: ctest shows each row's printed name in place of the number.
INSTANTIATE_TEST_SUITE_P(Table, HostileFile, ::testing::ValuesIn(HostileFiles()));

}  // namespace
}  // namespace robustness
