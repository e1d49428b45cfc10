// A bare main window with an empty chart view: started, painted once, ended.
#include "BareWindow.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    bench::ShowBareWindow();
    return 0;
}
