// Every text and line of the window readable under a dark palette, measured
// on the rendered pixels; the chart's face under the light palette unchanged.
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <string>

#include "ui/chart/ChartColors.h"
#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"
#include "ui/tests/RenderedPixels.h"
#include "ui/tests/WindowFixture.h"

using chart::colors::LineContrast;
using chart::colors::TextContrast;
using rendered_pixels::ColorsBesides;
using rendered_pixels::FindFrame;
using rendered_pixels::InkAgainst;
using rendered_pixels::MostCommonColor;

namespace {

// Close to GNOME's dark style: light text on dark gray windows and buttons.
QPalette DarkPalette() {
    QPalette palette(QColor(0x35, 0x35, 0x35), QColor(0x32, 0x32, 0x32));
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

class DarkPaletteTest : public WindowTest {
protected:
    void SetUp() override {
        light_ = QApplication::palette();
        QApplication::setPalette(DarkPalette());
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        QApplication::setPalette(light_);
    }

    // Records the figure and checks it.
    void ExpectText(const std::string& name,
                    const QImage& image,
                    const QRect& region,
                    const QColor& background,
                    int minimumPixels) {
        const rendered_pixels::Ink ink = InkAgainst(image, region, background, TextContrast);
        RecordProperty("contrast " + name, std::to_string(ink.strongest));
        EXPECT_GE(ink.strongest, TextContrast) << name;
        EXPECT_GE(ink.pixels, minimumPixels) << name << ": too few pixels reach " << TextContrast << ":1";
    }

    QPalette light_;
};

}  // namespace

TEST_F(DarkPaletteTest, EveryTextAndLineOfTheChartIsReadable) {
    Click(window->Button1);
    const QImage chart = window->Chart1->grab().toImage();
    const QColor face = MostCommonColor(chart, chart.rect());
    const QRect frame = FindFrame(chart, face.rgb());
    ASSERT_FALSE(frame.isNull()) << "no plot frame found";

    // Texts: the title above the plot, the Y labels on its left, the X labels below.
    ExpectText("title", chart, QRect(0, 0, chart.width(), frame.top() - 10), face, 30);
    ExpectText(
        "Y labels", chart, QRect(QPoint(0, frame.top() - 8), QPoint(frame.left() - 6, frame.bottom() + 8)), face, 30);
    ExpectText("X labels",
               chart,
               QRect(QPoint(0, frame.bottom() + 6), QPoint(chart.width() - 1, chart.height() - 1)),
               face,
               30);

    // Lines: the frame, the tick marks on the left, the grid and both series,
    // each drawn in one colour.
    const QRect lines = frame.adjusted(-4, 0, 0, 0);
    bool red = false, green = false;
    for (const auto& [rgb, count] : ColorsBesides(chart, lines, face)) {
        if (count < 40) continue;  // where lines cross
        const double contrast = chart::colors::ContrastRatio(QColor::fromRgb(rgb), face);
        RecordProperty("contrast line " + QColor::fromRgb(rgb).name().toStdString(), std::to_string(contrast));
        EXPECT_GE(contrast, LineContrast) << QColor::fromRgb(rgb).name().toStdString() << ", " << count << " pixels";
        red = red || QColor::fromRgb(rgb) == window->Series1->SeriesColor();
        green = green || QColor::fromRgb(rgb) == window->Series2->SeriesColor();
    }
    EXPECT_TRUE(red && green) << "both lines are drawn in their colours";
}

TEST_F(DarkPaletteTest, LabelsButtonsAndMenuAreReadable) {
    const QImage image = window->grab().toImage();
    const QPoint client = window->centralWidget()->pos();
    for (QWidget* widget : std::initializer_list<QWidget*>{window->Label1, window->Label2}) {
        const QRect region = widget->geometry().translated(client);
        ExpectText(widget->objectName().toStdString(), image, region, MostCommonColor(image, region), 20);
    }
    for (QPushButton* button : {window->Button1, window->Button2}) {
        // Inside the button's border.
        const QRect region = button->geometry().translated(client).adjusted(3, 3, -3, -3);
        ExpectText(button->objectName().toStdString(), image, region, MostCommonColor(image, region), 20);
    }
    const QRect item = window->MainMenu1->actionGeometry(window->File1->menuAction());
    ExpectText("menu", image, item, MostCommonColor(image, item), 20);
}

TEST_F(WindowTest, ChartFaceFollowsTheLightPalette) {
    const QImage chart = window->Chart1->grab().toImage();
    EXPECT_EQ(MostCommonColor(chart, chart.rect()), window->Chart1->palette().color(QPalette::Window));
}
