// The application's start-up: initialise, create the main window, run the
// message loop until the window is closed.
#include <cstdlib>
#include <exception>
#include <string_view>

#include "app/DisplayOpening.h"
#include "ui/TApplication.h"
#include "ui/Unit1.h"

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Qt's options that choose the platform or the display as its variables do.
bool NamesDisplay(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option.starts_with("--")) option.remove_prefix(1);
        if (option == "-platform" || option == "-display") return true;
    }
    return false;
}

// Qt's own platform environment: without any of it Qt aborts with a text
// about reinstalling its plugins, which helps nobody started over ssh.
bool HasDisplay(int argc, char* argv[]) {
#ifdef _WIN32
    return true;  // a Windows session always has its desktop
#endif
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM") || NamesDisplay(argc, argv);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!HasDisplay(argc, argv)) {
        DisplayOpening::SayNoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
        return 1;
    }
    // A display that is named but cannot be opened: an X server that is
    // gone, a Wayland session without Qt's Wayland plugin or XWayland.
    DisplayOpening opening;
    TApplication application(argc, argv);  // Qt's own options only
    opening.Opened();
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
    } catch (const std::exception& error) {
        ui::ShowEscaped(nullptr, &error);
        return 0;
    }
    try {
        return Application->Run();
    } catch (const std::exception& error) {
        // It crossed Qt's event loop, whose locks it may have left held: a
        // box would wait on them for good.
        ui::WriteToStandardError(error.what());
    }
    return 0;
}
