// Draws the main window after a click on "実行" into a PNG file, without a
// display: window-picture <file.png>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>

#include "ui/TApplication.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window-picture <file.png>\n");
        return 2;
    }
    application.Initialize();
    application.CreateForm(Form1);
    Form1->show();
    Form1->Button1->click();
    QApplication::processEvents();
    if (!Form1->grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "window-picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
