// The application's start-up: initialise, create the main window, run the
// message loop until the window is closed.
#include <exception>

#include "Exceptions.h"
#include "TApplication.h"
#include "Unit1.h"

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);  // Qt's own options only
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const core::Exception& error) {
        Application->ShowException(error);
    } catch (const std::exception& error) {
        // Not an error of the commands: shown, then a failed start.
        Application->ShowException(error);
        return 1;
    }
    return 0;
}
