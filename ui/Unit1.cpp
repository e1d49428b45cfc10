/*
 * Builds the main window from the generated form and wires it up. The constructor hands the point
 * store and the chart to the plot and file commands, applies placement, fonts and chart settings,
 * and connects two buttons and two menu actions. A click goes through Dispatched and ui::Dispatch
 * to a handler that makes one call on a command object. Members are initialized in the header's
 * declaration order, which the initializer list relies on: form_ before the pointers read from it,
 * Chart1 before its series, store_ before both command objects.
 */
#include "ui/Unit1.h"

#include <QColor>
#include <QLabel>
#include <QLayout>
#include <QPalette>

#include "ui/AssistiveTechnology.h"
#include "ui/Fonts.h"
#include "ui/MenuKeyboard.h"
#include "ui/ScreenPlacement.h"
#include "ui/TApplication.h"
#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"
#include "ui_Unit1.h"

TForm1* Form1 = nullptr;

namespace {

// setupUi creates the widgets under the window, so the returned struct holds only pointers and
// destroying it deletes no widget. The window's QMainWindow base must already be constructed.
std::unique_ptr<Ui::TForm1> BuildForm(TForm1* window) {
    auto form = std::make_unique<Ui::TForm1>();
    form->setupUi(window);
    return form;
}

template <class Dialog>
Dialog* MakeDialog(QWidget* owner, const char* name) {
    auto* dialog = new Dialog(owner);  // owned by the window
    dialog->setObjectName(QLatin1String(name));
    return dialog;
}

TFastLineSeries* MakeSeries(TChart* chart, const char* name, const QColor& color) {
    auto* series = new TFastLineSeries(chart);  // owned by the chart
    series->setObjectName(QLatin1String(name));
    series->SetSeriesColor(color);
    return series;
}

// Labels size themselves to their text, from their designed top-left corner.
// The designed sizes fit the designed font; the substitute may need a pixel more.
void AutoSize(QLabel* label) { label->resize(label->size().expandedTo(label->sizeHint())); }

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent),
      form_(BuildForm(this)),
      Button1(form_->Button1),
      Button2(form_->Button2),
      Chart1(form_->Chart1),
      OpenDialog1(MakeDialog<TOpenDialog>(this, "OpenDialog1")),
      SaveDialog1(MakeDialog<TSaveDialog>(this, "SaveDialog1")),
      MainMenu1(form_->MainMenu1),
      File1(form_->File1),
      N1(form_->N1),
      N2(form_->N2),
      Label1(form_->Label1),
      Label2(form_->Label2),
      Series1(MakeSeries(Chart1, "Series1", QColor(0xFF, 0x00, 0x00))),  // clRed
      Series2(MakeSeries(Chart1, "Series2", QColor(0x00, 0x80, 0x00))),  // clGreen
      Label3(form_->Label3),
      plotCommands_(store_, *Chart1),
      fileCommands_(store_,
                    *Chart1,
                    core::FileCommandWindow{*SaveDialog1, *OpenDialog1, messageBox_, ui::HandleOf(this), userLocale_}) {
    // Placed as designed where it fits on the screen; the window fits its
    // client area and keeps that size.
    ui::PlaceOnScreen(this, QPoint(192, 107));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setFont(ui::fonts::PGothic());
    // Comes after setFont, because the size hints follow the font the labels inherit from the
    // window.
    for (QLabel* label : {Label1, Label2, Label3}) AutoSize(label);
    ui::HideFromAssistiveTechnology(Label3);                 // it shows nothing
    form_->ClientArea->setBackgroundRole(QPalette::Button);  // clBtnFace

    SaveDialog1->SetFileName(QStringLiteral("x-y.txt"));
    SaveDialog1->SetFilter(QStringLiteral(".txt|*.txt"));

    Chart1->SetTitle(QStringLiteral("y=x,y=2xのグラフ"));
    Chart1->SetLegendVisible(false);
    Chart1->SetView3D(false);
    Chart1->SetAxisFont(ui::fonts::PMincho());

    ui::SetUpMenuKeyboard(this, MainMenu1, File1);

    connect(Button1, &QPushButton::clicked, this, Dispatched(&TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, Dispatched(&TForm1::Button2Click));
    connect(N1, &QAction::triggered, this, Dispatched(&TForm1::N1Click));
    connect(N2, &QAction::triggered, this, Dispatched(&TForm1::N2Click));
    // Queued: a box cannot open from within the chart's paint.
    const auto showOutOfMemory = [this] { ui::ShowOutOfMemory(this); };
    // ShowOutOfMemory is noexcept, so this slot needs no Dispatched around it.
    connect(Chart1, &TChart::DrawingRanOutOfMemory, this, showOutOfMemory, Qt::QueuedConnection);
}

TForm1::~TForm1() {
    // Leaves the pointer alone when it names another instance.
    if (Form1 == this) Form1 = nullptr;
}

// Turns a member handler into a functor for connect. It takes no arguments, so Qt drops the
// checked flag that clicked and triggered carry. An exception from the handler ends in
// ui::Dispatch instead of reaching the event loop.
std::function<void()> TForm1::Dispatched(void (TForm1::*handler)()) {
    return [this, handler] { ui::Dispatch(this, [this, handler] { (this->*handler)(); }); };
}

void TForm1::Button1Click() { plotCommands_.Plot(); }

void TForm1::Button2Click() { plotCommands_.Clear(); }

void TForm1::N1Click() { fileCommands_.Save(); }

void TForm1::N2Click() { fileCommands_.Load(); }
