// The designed window: places, captions, tab order, menu, colour and fonts.
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"
#include "ui/tests/WindowFixture.h"

namespace {

// One row of the table in ControlsStandWhereDesigned. The name is the objectName the widget is
// looked up by, the geometry is relative to the central widget, and the caption stays empty for a
// widget that shows no text.
struct Control {
    const char* name;
    const char* className;
    QRect geometry;
    QString caption;
};

// Reads the text of labels and push buttons. Other widgets, such as the chart, give a null string,
// which Qt compares equal to an empty one, so the table's QString() matches both.
QString CaptionOf(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<const QPushButton*>(widget)) return button->text();
    return {};
}

// QFontInfo turns the requested font into the family that really draws, and the database is asked
// about that one. The requested name alone would say nothing about a substitute.
bool IsJapaneseFont(const QFont& font) {
    return QFontDatabase::writingSystems(QFontInfo(font).family()).contains(QFontDatabase::Japanese);
}

}  // namespace

TEST_F(WindowTest, ControlsStandWhereDesigned) {
    const Control controls[] = {
        {"Label1", "QLabel", {40, 224, 58, 12}, QStringLiteral("y=x 、 y=2x")},
        {"Label2", "QLabel", {16, 248, 109, 12}, QStringLiteral("のグラフを表示します")},
        {"Label3", "QLabel", {0, 56, 4, 12}, QString()},
        {"Button1", "TButton", {32, 272, 75, 25}, QStringLiteral("実行")},
        {"Button2", "TButton", {32, 320, 75, 25}, QStringLiteral("クリア")},
        {"Chart1", "TChart", {144, 0, 417, 377}, QString()},
    };
    for (const Control& control : controls) {
        SCOPED_TRACE(control.name);
        // The search goes by objectName through all descendants, so a control whose name is not
        // set counts as missing.
        auto* widget = window->findChild<QWidget*>(QLatin1String(control.name));
        // Stops the test here, since the lines below dereference the widget.
        ASSERT_NE(widget, nullptr);
        // Compares class names from the meta-objects, base classes included, so a subclass of the
        // expected class passes too.
        EXPECT_TRUE(widget->inherits(control.className));
        EXPECT_EQ(widget->parentWidget(), window->centralWidget());
        // pos() is relative to the parent, so this means the designed place only together with the
        // parent check above.
        EXPECT_EQ(widget->pos(), control.geometry.topLeft());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // The designed box, grown at most a little where a substitute font needs it
            // (that the text fits is LabelTextsFitTheirDesignedBoxes).
            EXPECT_GE(label->width(), control.geometry.width());
            EXPECT_GE(label->height(), control.geometry.height());
            // Label1, designed 58 by 12, may thus be 58 to 60 wide and 12 to 14 high. Buttons and
            // the chart get no such slack.
            EXPECT_LE(label->width() - control.geometry.width(), 2);
            EXPECT_LE(label->height() - control.geometry.height(), 2);
        } else {
            EXPECT_EQ(widget->size(), control.geometry.size());
        }
        EXPECT_EQ(CaptionOf(widget), control.caption);
        EXPECT_TRUE(widget->isVisible());
    }
}

TEST_F(WindowTest, ClientAreaBelowTheMenuIsFixedAt561By377) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("配列型セーブとロードのサンプルプログラム"));
    EXPECT_EQ(window->centralWidget()->size(), QSize(561, 377));
    // The menu bar's height is read from the running window, because it depends on style and font.
    // With a bar 20 high, the client area would start at y = 20 and the whole window would be 561
    // by 397.
    EXPECT_EQ(window->centralWidget()->y(), window->menuBar()->height());
    EXPECT_EQ(window->size(), QSize(561, window->menuBar()->height() + 377));
    // Equal limits are what keep the window from being resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->pos(), QPoint(192, 107));
}

TEST_F(WindowTest, TabOrderRunsButton1Button2Chart1) {
    // The focus chain also holds widgets that take no focus, so being direct neighbours asks for
    // more than the right order of Tab stops.
    EXPECT_EQ(window->Button1->nextInFocusChain(), window->Button2);
    EXPECT_EQ(window->Button2->nextInFocusChain(), window->Chart1);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));  // on X11 the focus arrives later
    window->Button1->setFocus();
    // The chain alone does not show that the buttons accept focus, so a real Tab is sent too.
    // focusWidget() needs the active window awaited above.
    QTest::keyClick(window->Button1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->Button2);
}

TEST_F(WindowTest, MenuHoldsSaveThenLoadWithoutShortcuts) {
    // menuBar() creates an empty bar when the window has none, so comparing it with MainMenu1
    // shows that the designed bar is the one installed.
    ASSERT_EQ(window->menuBar(), window->MainMenu1);
    // Must hold before front() is called, which is undefined on an empty list.
    ASSERT_EQ(window->MainMenu1->actions().size(), 1);
    EXPECT_EQ(window->MainMenu1->actions().front(), window->File1->menuAction());
    EXPECT_EQ(window->File1->title(), QStringLiteral("ファイル"));
    // Comparing whole lists checks the order and also that no separator or further item has
    // slipped in.
    ASSERT_EQ(window->File1->actions(), (QList<QAction*>{window->N1, window->N2}));
    EXPECT_EQ(window->N1->text(), QStringLiteral("セーブ"));
    EXPECT_EQ(window->N2->text(), QStringLiteral("ロード"));
    for (QAction* item : {window->File1->menuAction(), window->N1, window->N2}) {
        SCOPED_TRACE(item->text().toStdString());
        EXPECT_TRUE(item->shortcuts().isEmpty());
        // An ampersand in the text would give the item a mnemonic, which shortcuts() does not
        // report.
        EXPECT_FALSE(item->text().contains(QLatin1Char('&')));
        EXPECT_FALSE(item->iconText().contains(QLatin1Char('&')));
    }
    // A push button derives its shortcut from an ampersand in its caption, so an empty shortcut
    // rules out a mnemonic here as well.
    for (QPushButton* button : {window->Button1, window->Button2}) EXPECT_TRUE(button->shortcut().isEmpty());
}

TEST_F(WindowTest, ComponentsAreOwnedByTheWindowInDesignOrder) {
    // A QObject parent deletes its children, so this checks who frees the dialogs as well as where
    // they belong.
    EXPECT_EQ(window->OpenDialog1->parent(), window.get());
    EXPECT_EQ(window->SaveDialog1->parent(), window.get());
    ASSERT_EQ(window->Chart1->SeriesCount(), 2);
    EXPECT_EQ(window->Chart1->SeriesAt(0), window->Series1);
    EXPECT_EQ(window->Chart1->SeriesAt(1), window->Series2);
    // The cast yields the address of the series' ISeries part, which can differ from the address
    // of the whole object.
    EXPECT_EQ(&window->Chart1->Series(0), static_cast<core::ISeries*>(window->Series1));
    EXPECT_EQ(window->Series1->Count(), 0);
    EXPECT_EQ(window->Series2->Count(), 0);
    // A new window starts with the same store as a default-constructed one, matching the two empty
    // series.
    EXPECT_EQ(window->Store(), core::PointStore{});
}

// The legend, the flat view and the line colours are seen in what the chart
// draws (ChartDrawsThinLinesInTheDesignedColorsAndNoLegend); the texts and
// fonts are checked here.
TEST_F(WindowTest, ChartIsSetAsDesigned) {
    EXPECT_EQ(window->Chart1->Title(), QStringLiteral("y=x,y=2xのグラフ"));
    // family() returns the name that was asked for, even where another font stands in. The font
    // actually used is checked in JapaneseTextsUseJapaneseFontsOfTwelvePixels.
    EXPECT_EQ(window->Chart1->AxisFont().family(), QStringLiteral("ＭＳ Ｐ明朝"));
    EXPECT_EQ(window->Chart1->AxisFont().pixelSize(), 12);
}

TEST_F(WindowTest, JapaneseTextsUseJapaneseFontsOfTwelvePixels) {
    const QFont formFont = window->font();
    EXPECT_EQ(formFont.family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(formFont.pixelSize(), 12);
    EXPECT_FALSE(formFont.bold());
    EXPECT_FALSE(formFont.italic());
    // The request keeps its own name while QFontInfo reports the family found for it, so this
    // passes only where the requests resolve to the IPA fonts.
    EXPECT_EQ(QFontInfo(formFont).family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(QFontInfo(window->Chart1->AxisFont()).family(), QStringLiteral("IPAPMincho"));

    // Every character of every caption is in the font that draws it: no empty boxes.
    const std::pair<QWidget*, QString> texts[] = {
        {window->Label1, window->Label1->text()},
        {window->Label2, window->Label2->text()},
        {window->Button1, window->Button1->text()},
        {window->Button2, window->Button2->text()},
        {window->MainMenu1, window->File1->title()},
        {window->File1, window->N1->text() + window->N2->text()},
        {window.get(), window->windowTitle()},
    };
    for (const auto& [widget, text] : texts) {
        SCOPED_TRACE(text.toStdString());
        // Each widget's own font is asked, since menus and buttons may have a font other than the
        // window's.
        EXPECT_TRUE(IsJapaneseFont(widget->font()));
        const QFontMetrics metrics(widget->font());
        // Goes by code points because a character outside the basic plane takes two QChars, and
        // neither half could be looked up alone.
        for (const uint codePoint : text.toUcs4()) EXPECT_TRUE(metrics.inFontUcs4(codePoint)) << codePoint;
    }
}

TEST_F(WindowTest, LabelTextsFitTheirDesignedBoxes) {
#ifdef Q_OS_WIN
    // The offscreen platform draws with FreeType at full hinting there, which
    // neither the windows platform's font engine nor Linux's fontconfig uses.
    GTEST_SKIP() << "measured on the platforms' own font engines only";
#endif
    for (QLabel* label : {window->Label1, window->Label2}) {
        SCOPED_TRACE(label->objectName().toStdString());
        // Metrics measure from the baseline, with negative y above it. Adding the ascent moves the
        // origin to the top of the text line: with an ascent of 10, ink starting at -9 lands on
        // row 1.
        const QFontMetrics metrics(label->font());
        // The ink, not the advance: the last glyph's side bearing may stick out.
        const QRect ink = metrics.tightBoundingRect(label->text()).translated(0, metrics.ascent());
        EXPECT_GE(ink.left(), 0);
        // right() is the last column inside the rectangle, so a label 58 wide allows ink up to
        // column 57.
        EXPECT_LE(ink.right(), label->width() - 1);
        EXPECT_GE(ink.top(), 0);
        EXPECT_LE(ink.bottom(), label->height() - 1);
    }
}

TEST_F(WindowTest, ClientAreaIsPaintedInTheButtonFaceColor) {
    // Colours unlike each other, so that the pixel tells which one was used.
    QPalette palette = window->palette();
    const QColor buttonFace(12, 200, 34);
    palette.setColor(QPalette::Button, buttonFace);
    // If the client area were filled with the Window role, the sampled pixels would show this
    // light grey and the comparison would fail.
    palette.setColor(QPalette::Window, QColor(250, 250, 250));
    window->setPalette(palette);
    // grab() renders the central widget itself, so the points are in the same coordinates as the
    // designed geometries. Button2, for example, ends at row 344, which leaves row 360 empty.
    const QImage client = window->centralWidget()->grab().toImage();
    // Empty places: left of the chart, above and below the labels and buttons.
    for (const QPoint place : {QPoint(10, 10), QPoint(120, 100), QPoint(10, 360)})
        EXPECT_EQ(client.pixelColor(place), buttonFace) << place.x() << "," << place.y();
}
