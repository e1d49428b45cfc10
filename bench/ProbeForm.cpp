// Starts as the application does, paints the main window's first frame, exits.
#include "FirstFrame.h"
#include "TApplication.h"
#include "TChart.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(Form1);
    bench::ShowUntilPainted(*Form1, *Form1->Chart1);
    return 0;
}
