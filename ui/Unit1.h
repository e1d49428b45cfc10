#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "core/FileCommands.h"
#include "core/PlotCommands.h"
#include "core/PointStore.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBox.h"
#include "ui/UserLocale.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class TChart;
class TFastLineSeries;

namespace Ui {
class TForm1;
}

// The main window: two buttons, the chart with its two series, the menu with
// save and load, and the point store the commands work on.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    const core::PointStore& Store() const { return store_; }

private:
    std::unique_ptr<Ui::TForm1> form_;  // the form description, built first

public:
    // The components, in the order of the form description; the window owns them.
    QPushButton* const Button1;
    QPushButton* const Button2;
    TChart* const Chart1;
    TOpenDialog* const OpenDialog1;
    TSaveDialog* const SaveDialog1;
    QMenuBar* const MainMenu1;
    QMenu* const File1;
    QAction* const N1;
    QAction* const N2;
    QLabel* const Label1;
    QLabel* const Label2;
    TFastLineSeries* const Series1;
    TFastLineSeries* const Series2;
    QLabel* const Label3;

private:
    void Button1Click();  // 実行
    void Button2Click();  // クリア
    void N1Click();       // セーブ
    void N2Click();       // ロード
    // The handler as an event runs it: through the application's dispatch.
    std::function<void()> Dispatched(void (TForm1::*handler)());

    core::PointStore store_;
    TMessageBox messageBox_;
    TUserLocale userLocale_;
    core::PlotCommands plotCommands_;
    core::FileCommands fileCommands_;
};

// The single main window, once the application has created it.
extern TForm1* Form1;
