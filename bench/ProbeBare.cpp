// The start-up reference: a bare main window with the main window's texts
// (title, labels, buttons, menu), fonts and size, but no chart. Runs until
// it is ended, as the application does.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "ui/Fonts.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ui::fonts::InstallSubstitutions();
    QApplication::setFont(ui::fonts::PGothic());
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("配列型セーブとロードのサンプルプログラム"));
    auto* client = new QWidget(&window);
    client->setFixedSize(561, 377);
    window.setCentralWidget(client);
    auto* menuBar = new QMenuBar(&window);
    menuBar->setNativeMenuBar(false);
    QMenu* file = menuBar->addMenu(QStringLiteral("ファイル"));
    file->addAction(QStringLiteral("セーブ"));
    file->addAction(QStringLiteral("ロード"));
    window.setMenuBar(menuBar);
    (new QPushButton(QStringLiteral("実行"), client))->setGeometry(32, 272, 75, 25);
    (new QPushButton(QStringLiteral("クリア"), client))->setGeometry(32, 320, 75, 25);
    (new QLabel(QStringLiteral("y=x 、 y=2x"), client))->move(40, 224);
    (new QLabel(QStringLiteral("のグラフを表示します"), client))->move(16, 248);
    window.move(192, 107);
    window.show();
    return application.exec();
}
