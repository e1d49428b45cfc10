#pragma once

#include "core/Dialogs.h"
#include "core/InputFile.h"
#include "core/PointStore.h"
#include "core/Series.h"

namespace core {

// What the save and load commands use of the main window.
struct FileCommandWindow {
    IFileDialog& saveDialog;
    IFileDialog& openDialog;
    IMessageBox& messageBox;
    WindowHandle owner;  // owner of the save command's message box
    const IUserLocale& locale;
};

// The menu commands: save the store to an array file and load one back.
class FileCommands {
public:
    // `openFile` opens the file the load command reads.
    FileCommands(PointStore& store, ISeriesList& chart, FileCommandWindow window, FileOpener openFile = OpenInputFile);

    // "セーブ": reports its own failures in a message box; never throws for them.
    void Save();
    // "ロード": throws an Exception (EConvertError, EFileOpenError, EFileReadError) with nothing changed.
    void Load();

private:
    PointStore& store_;
    ISeriesList& chart_;
    FileCommandWindow window_;
    FileOpener openFile_;
};

}  // namespace core
