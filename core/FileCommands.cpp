#include "core/FileCommands.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <utility>

#include "core/ArrayFile.h"
#include "core/Exceptions.h"
#include "core/InputFile.h"
#include "core/SafeFileWriter.h"

namespace core {

namespace {

constexpr const char* WarningCaption = "警告";
constexpr const char* OpenFailedText = "ファイルが開けませんでした。";
constexpr const char* WriteFailedText = "ファイルに書き込めませんでした。";

}  // namespace

FileCommands::FileCommands(PointStore& store, ISeriesList& chart, FileCommandWindow window, FileOpener openFile)
    : store_(store), chart_(chart), window_(window), openFile_(std::move(openFile)) {}

void FileCommands::Save() {
    if (!window_.saveDialog.Execute()) return;
    const SaveOutcome outcome = SafeFileWriter{}.Write(window_.saveDialog.FileName(),
                                                       [this](std::ostream& out) { WriteArrayFile(out, store_); });
    switch (outcome) {
    case SaveOutcome::Saved:
        return;
    case SaveOutcome::OpenFailed:
        window_.messageBox.MessageBoxA(window_.owner, OpenFailedText, WarningCaption, MB_OK);
        return;
    case SaveOutcome::WriteFailed:
    case SaveOutcome::SavedNotDurable:  // in place, but not yet safe from a crash of the system
        window_.messageBox.MessageBoxA(window_.owner, WriteFailedText, WarningCaption, MB_OK);
        return;
    }
}

void FileCommands::Load() {
    if (!window_.openDialog.Execute()) return;
    const std::string name = window_.openDialog.FileName();
    {
        const std::unique_ptr<std::istream> file = openFile_(name);
        if (!file) throw EFileOpenError("'" + name + "' を開けませんでした");
        // Read into a copy: a file cut short by an I/O error changes nothing,
        // and is reported as such, also where it left the count line empty.
        PointStore read = store_;
        std::exception_ptr notANumber;
        try {
            ReadArrayFile(*file, read, window_.locale.DecimalSeparator());
        } catch (const EConvertError&) {
            notANumber = std::current_exception();
        }
        if (file->bad()) throw EFileReadError("'" + name + "' を読み込めませんでした");
        if (notANumber) std::rethrow_exception(notANumber);
        store_ = read;
    }  // closed before the chart is touched

    ISeries& series1 = chart_.Series(0);
    ISeries& series2 = chart_.Series(1);
    for (std::int32_t i = 0; i < store_.PointCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        series1.AddXY(static_cast<double>(i), store_.ArrayX[k], "", NoPointColor);
        series2.AddXY(static_cast<double>(i), store_.ArrayY[k], "", NoPointColor);
    }
}

}  // namespace core
