#include "FileCommands.h"

#include <sys/stat.h>

#include <cstddef>
#include <fstream>

#include "ArrayFile.h"
#include "Exceptions.h"
#include "SafeFileWriter.h"

namespace core {

namespace {

constexpr const char* WarningCaption = "警告";
constexpr const char* OpenFailedText = "ファイルが開けませんでした。";
constexpr const char* WriteFailedText = "ファイルに書き込めませんでした。";

// Opening a folder as a file stream succeeds here, so it is ruled out first.
bool IsFolder(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

FileCommands::FileCommands(PointStore& store, ISeriesList& chart, FileCommandWindow window)
    : store_(store), chart_(chart), window_(window) {}

void FileCommands::Save() {
    if (!window_.saveDialog.Execute()) return;
    const SaveOutcome outcome = SafeFileWriter{}.Write(
        window_.saveDialog.FileName(), [this](std::ostream& out) { WriteArrayFile(out, store_); });
    switch (outcome) {
    case SaveOutcome::Saved:
        return;
    case SaveOutcome::OpenFailed:
        window_.messageBox.MessageBoxA(window_.owner, OpenFailedText, WarningCaption, MB_OK);
        return;
    case SaveOutcome::WriteFailed:
        window_.messageBox.MessageBoxA(window_.owner, WriteFailedText, WarningCaption, MB_OK);
        return;
    }
}

void FileCommands::Load() {
    if (!window_.openDialog.Execute()) return;
    const std::string name = window_.openDialog.FileName();
    std::ifstream file;
    if (!name.empty() && !IsFolder(name)) file.open(name, std::ios::in | std::ios::binary);
    if (!file.is_open()) throw EFileOpenError("'" + name + "' を開けませんでした");

    ReadArrayFile(file, store_, window_.locale.DecimalSeparator());
    file.close();

    ISeries& series1 = chart_.Series(0);
    ISeries& series2 = chart_.Series(1);
    for (std::int32_t i = 0; i < store_.PointCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        series1.AddXY(static_cast<double>(i), store_.ArrayX[k], "", SeriesColour);
        series2.AddXY(static_cast<double>(i), store_.ArrayY[k], "", SeriesColour);
    }
}

}  // namespace core
