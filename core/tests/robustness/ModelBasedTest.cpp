// Random sequences of 実行, クリア, セーブ and ロード against the real commands
// and the reference model; after every step the store, both series, the
// messages and every saved file must be the same in both.
//
// Replay one sequence: ASL_MODEL_SEED=<seed> ./asl_robustness_tests --gtest_filter='ModelBased.*'
// Run more sequences:  ASL_MODEL_SEQUENCES=<count>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/tests/support/ChildProcess.h"
#include "core/tests/support/Harness.h"
#include "core/tests/support/TableRows.h"
#include "core/tests/support/TestFiles.h"

namespace robustness {
namespace {

namespace fs = std::filesystem;
using testfiles::ReadBytesIfFile;
using testfiles::TempFolder;
using testfiles::WriteBytes;

using refmodel::Outcome;

// Save and load both draw from these few names, so a load often meets a file that an earlier step
// saved and a save often overwrites one. The last name takes non-ASCII path bytes through both
// commands.
const std::vector<std::string> kNames = {"a.txt", "b.txt", "c.txt", "配列.txt"};
const std::string kReadOnly = "read-only.txt";
const std::string kFolder = "folder.txt";
const std::string kLink = "link.txt";  // a symbolic link to a.txt, which may not exist yet
const std::string kLinked = "a.txt";
// The NUL token is built with a count because the literal "\0" would convert to an empty string,
// which is already in the list.
const std::vector<std::string> kHostileTokens = {
    "1e999", "-1e999", "nan", "inf", "0x10", "1.5.3", "12abc", "-0", "1e-320", "1e308", "99999999999",
    "",      ".",      "-",   "1e",  "1e+",  "+7",    "0.5",   "\t", "\r",     "\x1A",  std::string(1, '\0')};
const std::vector<std::string> kCountLines = {
    "-3",  "12.9", "1,5", " 7 ", "1e2", "1234567890", "101", "0",  ".",     ",",    "+",   "1e",   "-2147483649", "37",
    "100", "\t5",  "e5",  "-e2", "+-7", "--2",        "- 1", "-,", " .e3 ", "2E+1", "5e-", "3e-1", "-1e999"};

// Directory iteration has no specified order, so the paths are sorted before reading; otherwise
// one seed could pick different fixtures on different runs. Adding or renaming a corpus file
// shifts the picks and so changes what an old seed replays.
std::vector<std::string> Fixtures() {
    std::vector<std::string> files;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(ASL_CORPUS_DIR)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) files.push_back(testfiles::ReadBytes(p));
    return files;
}

// Keeps the real world and the model in step: each action runs on both, records what should now be
// on disk in files_ and which warnings are due in expectedMessages_, then ends in Compare. Every
// choice draws from rng_, so adding, removing or reordering a draw changes all later steps of
// every seed.
class Sequence {
public:
    Sequence(std::uint64_t seed, const std::vector<std::string>& fixtures)
        : rng_(seed), fixtures_(fixtures), separator_(Pick(2) == 0 ? '.' : ','), world_(separator_) {
        // The bytes go in before the write bits are taken away, as the file is meant to refuse
        // writing afterwards.
        WriteBytes(dir_ / kReadOnly, fixtures_[Pick(fixtures_.size())]);
        fs::permissions(dir_ / kReadOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        files_[kReadOnly] = testfiles::ReadBytes(dir_ / kReadOnly);
        fs::create_directory(dir_ / kFolder);
        // The link target is relative, so it resolves inside the temporary folder. Until a.txt is
        // first saved the link dangles, and loading it counts as loading a missing file.
        fs::create_symlink(kLinked, dir_ / kLink);
        history_.push_back(std::string("decimal separator '") + separator_ + "'");
    }

    // Runs one random step; empty when the real commands and the model agree.
    std::string Step() {
        const auto roll = Pick(100);
        // The limits are cumulative: a roll of 14 plots, 15 clears, 54 cancels a save and 82 loads
        // a mutant. That makes 15% plots, 10% clears and 25% saves.
        if (roll < 15) return Plot();
        if (roll < 25) return Clear();
        if (roll < 50) return Save(PickName(false));
        if (roll < 55) return Cancelled(world_.saveDialog, "save cancelled", [this] { world_.files.Save(); });
        if (roll < 72) return Load(PickName(true), std::nullopt, "load");
        if (roll < 82) return Load("fixture.txt", fixtures_[Pick(fixtures_.size())], "load a fixture");
        if (roll < 96) return Load("mutant.txt", Mutant(), "load a mutant");
        return Cancelled(world_.openDialog, "load cancelled", [this] { world_.files.Load(); });
    }

    const std::vector<std::string>& History() const { return history_; }

private:
    // Gives an index from 0 to n - 1. n must be at least 1, since 0 - 1 wraps to the largest size.
    // The standard leaves the distribution's algorithm open, so a seed replays the same steps only
    // with the same standard library.
    std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

    // A name to save to, or with `orMissing` also one that never exists, to load.
    std::string PickName(bool orMissing) {
        const auto roll = Pick(20);
        if (roll == 0) return kReadOnly;
        if (roll == 1) return kFolder;
        if (roll == 2) return kLink;
        // For a save, a roll of 3 falls through to the ordinary names, so never-saved.txt stays
        // absent.
        if (roll == 3 && orMissing) return "never-saved.txt";
        return kNames[Pick(kNames.size())];
    }
    // The file a name stands for.
    static const std::string& Target(const std::string& name) { return name == kLink ? kLinked : name; }

    std::string Plot() {
        history_.push_back("plot");
        world_.plot.Plot();
        refmodel::Plot(model_);
        return Compare();
    }

    std::string Clear() {
        history_.push_back("clear");
        world_.plot.Clear();
        refmodel::Clear(model_);
        return Compare();
    }

    std::string Save(const std::string& name) {
        history_.push_back("save " + name);
        world_.saveDialog.WillChoose((dir_ / name).string());
        world_.files.Save();
        // A refused save adds a warning but leaves files_ alone, so Compare also proves that the
        // read-only file kept its bytes.
        if (name == kReadOnly || name == kFolder) {
            expectedMessages_.push_back(refmodel::kOpenWarning);
        } else {
            // A save through the link is recorded under a.txt, where the bytes must land while the
            // link itself stays.
            files_[Target(name)] = refmodel::SaveBytes(model_.store);
        }
        return Compare();
    }

    template <typename Command>
    std::string Cancelled(fakes::FakeDialog& dialog, const std::string& what, Command command) {
        // Neither the model nor the expected messages change here, so Compare fails if a cancelled
        // command alters anything it checks.
        history_.push_back(what);
        dialog.WillCancel();
        command();
        return Compare();
    }

    // Loads `name`; with `bytes`, the file is first written with them.
    std::string Load(const std::string& name, const std::optional<std::string>& bytes, const std::string& what) {
        if (bytes) {
            WriteBytes(dir_ / name, *bytes);
            // Disk and files_ get the same bytes, so the model loads what the command reads and
            // Compare later notices if the load altered the file.
            files_[name] = *bytes;
        }
        std::ostringstream shown;
        shown << what << " " << name;
        if (bytes) shown << " (" << bytes->size() << " bytes: " << Escaped(bytes->substr(0, 60)) << "...)";
        // Recorded before the command runs, so the failing step is the last line of the printed
        // history.
        history_.push_back(shown.str());

        const std::string path = (dir_ / name).string();
        world_.openDialog.WillChoose(path);
        const auto [outcome, message] = LoadCommand(world_);
        const auto known = files_.find(Target(name));
        // A name without an entry, such as the folder, never-saved.txt or a.txt before its first
        // save, reaches the model as no file.
        const std::optional<std::string> file =
            known == files_.end() ? std::nullopt : std::optional<std::string>(known->second);
        const auto expected = refmodel::Load(model_, path, file, separator_);
        // Load errors are compared here as outcome and text. No message is added to
        // expectedMessages_, so a message box shown by a load would fail in Compare.
        if (outcome != expected.outcome || message != expected.message)
            return "load outcome " + std::to_string(static_cast<int>(outcome)) + " \"" + message + "\", expected " +
                   std::to_string(static_cast<int>(expected.outcome)) + " \"" + expected.message + "\"";
        return Compare();
    }

    std::string Mutant() {
        std::string bytes;
        // Half the mutants start from a file of this sequence. That can be the previous
        // mutant.txt, so damage can build up over several steps.
        if (Pick(2) == 0 && !files_.empty()) {
            auto it = files_.begin();
            std::advance(it, static_cast<std::ptrdiff_t>(Pick(files_.size())));
            bytes = it->second;
        } else {
            bytes = fixtures_[Pick(fixtures_.size())];
        }
        const auto edits = 1 + Pick(3);
        for (std::size_t e = 0; e < edits; ++e) Mutate(bytes);
        return bytes;
    }

    void Mutate(std::string& bytes) {
        // The position may equal the size, which lets an insertion append; the cases that index or
        // erase clamp it.
        const auto at = bytes.empty() ? 0 : Pick(bytes.size() + 1);
        switch (Pick(7)) {
        case 0:  // one byte changed
            if (!bytes.empty()) bytes[std::min(at, bytes.size() - 1)] = static_cast<char>(Pick(256));
            break;
        case 1:  // an interesting token inserted
            bytes.insert(at, kHostileTokens[Pick(kHostileTokens.size())]);
            break;
        case 2: {  // a range removed
            // Removes up to 39 bytes but no more than remain: with 10 bytes, position 7 and a draw
            // of 20, the last 3 go.
            const auto length = std::min(bytes.size() - std::min(at, bytes.size()), Pick(40));
            bytes.erase(std::min(at, bytes.size()), length);
            break;
        }
        case 3:  // cut short
            bytes.resize(std::min(at, bytes.size()));
            break;
        case 4: {  // the count line replaced
            const auto end = bytes.find('\n');
            // The rest is kept from its newline on, so "37\n1" can become "101\n1". Without a
            // newline the whole text is replaced.
            bytes = kCountLines[Pick(kCountLines.size())] + (end == std::string::npos ? "\n" : bytes.substr(end));
            break;
        }
        case 5: {  // a number replaced by a hostile token
            // The search starts at a digit, so a leading minus survives: "-1.5" can become "-nan".
            // From a position inside a number, only its tail is replaced.
            const auto start = bytes.find_first_of("0123456789", at);
            if (start == std::string::npos) break;
            const auto stop = bytes.find_first_not_of("0123456789.e+-", start);
            bytes.replace(start,
                          (stop == std::string::npos ? bytes.size() : stop) - start,
                          kHostileTokens[Pick(kHostileTokens.size())]);
            break;
        }
        default:  // line ends changed
            // Inserting "\r" moves the newline to i + 1, so searching on from i + 2 does not find
            // the same one again. A one in three chance per newline found leaves mixed line ends.
            for (std::size_t i = bytes.find('\n'); i != std::string::npos; i = bytes.find('\n', i + 2)) {
                if (Pick(3) == 0) bytes.insert(i, "\r");
                if (i + 2 > bytes.size()) break;
            }
            break;
        }
    }

    static std::string Escaped(const std::string& bytes) {
        std::string out;
        for (const char ch : bytes) {
            // Where char is signed, bytes from 0x80 up are negative and would index the hex digits
            // out of range; as unsigned, 0xE9 gives "\xE9".
            const auto c = static_cast<unsigned char>(ch);
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                static const char* hex = "0123456789ABCDEF";
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    }

    std::string Compare() {
        if (auto d = StateDifference(world_, model_); !d.empty()) return d;
        const auto& calls = world_.messageBox.calls;
        if (calls.size() != expectedMessages_.size())
            return std::to_string(calls.size()) + " message boxes, expected " +
                   std::to_string(expectedMessages_.size());
        // Comparing the last message is enough, because earlier ones were compared after their own
        // steps. The equal counts checked above make back() valid on both lists.
        if (!calls.empty() &&
            (calls.back().text != expectedMessages_.back() || calls.back().caption != refmodel::kWarningCaption))
            return "message box \"" + calls.back().text + "\", expected \"" + expectedMessages_.back() + "\"";
        for (const auto& [name, bytes] : files_) {
            if (ReadBytesIfFile(dir_ / name) != bytes) return "file " + name + " differs from the model's";
        }
        if (!fs::is_directory(dir_ / kFolder)) return "the folder target was replaced";
        // The type is tested first because read_symlink throws on anything but a link.
        if (!fs::is_symlink(dir_ / kLink) || fs::read_symlink(dir_ / kLink) != kLinked)
            return "the symbolic link was replaced";
        return {};
    }

    // Members are initialised in this order: separator_ draws from rng_, and world_ takes
    // separator_, so neither may move ahead of what it uses.
    std::mt19937_64 rng_;
    // Not a copy: the caller's fixtures must outlive the sequence.
    const std::vector<std::string>& fixtures_;
    char separator_;
    TempFolder dir_;
    World world_;
    refmodel::State model_;
    std::map<std::string, std::string> files_;  // every file the model knows, by name
    std::vector<std::string> expectedMessages_;
    std::vector<std::string> history_;
};

// Unset and empty both mean no value, while text that does not start with a number reads as 0.
std::optional<std::uint64_t> EnvNumber(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::strtoull(text, nullptr, 10);
}

TEST(ModelBased, RandomSequencesMatchTheReferenceModel) {
    const auto fixtures = Fixtures();
    // Picking from an empty list would break Pick's precondition.
    ASSERT_FALSE(fixtures.empty());
    std::vector<std::uint64_t> seeds;
    // A given seed runs alone and the sequence count is ignored. Otherwise the seeds are 1 to 300
    // by default, the same on every run.
    if (const auto one = EnvNumber("ASL_MODEL_SEED")) {
        seeds.push_back(*one);
    } else {
        const auto count = EnvNumber("ASL_MODEL_SEQUENCES").value_or(300);
        for (std::uint64_t s = 1; s <= count; ++s) seeds.push_back(s);
    }
    constexpr int kSteps = 40;
    for (const auto seed : seeds) {
        Sequence sequence(seed, fixtures);
        for (int step = 0; step < kSteps; ++step) {
            const std::string difference = sequence.Step();
            if (difference.empty()) continue;
            std::ostringstream story;
            for (const auto& line : sequence.History()) story << "  " << line << "\n";
            // FAIL returns from the test at the first difference; once the two sides have
            // diverged, later steps would only report its consequences.
            FAIL() << "seed " << seed << ", step " << step << ": " << difference << "\nsteps:\n"
                   << story.str() << "replay with ASL_MODEL_SEED=" << seed;
        }
    }
}

}  // namespace
}  // namespace robustness
