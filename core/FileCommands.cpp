#include "core/FileCommands.h"

#include <cstddef>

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

FileCommands::FileCommands(PointStore& store, ISeriesList& chart, FileCommandWindow window)
    : store_(store), chart_(chart), window_(window) {}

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
        InputFile file(name);
        if (!file.IsOpen()) throw EFileOpenError("'" + name + "' を開けませんでした");
        // Read into a copy: a file cut short by an I/O error changes nothing,
        // and is reported as such, also where it left the count line empty.
        const auto readError = [&name] { return EFileReadError("'" + name + "' を読み込めませんでした"); };
        PointStore read = store_;
        try {
            ReadArrayFile(file.Stream(), read, window_.locale.DecimalSeparator());
        } catch (const EConvertError&) {
            if (file.ReadFailed()) throw readError();
            throw;
        }
        if (file.ReadFailed()) throw readError();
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
