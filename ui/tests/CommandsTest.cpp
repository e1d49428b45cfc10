// The four commands reached through the buttons, the menu and the real file dialogs.
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"
#include "ui/tests/WindowFixture.h"

namespace {

// X rises by 1 from firstX. firstY is the Y of the first point, not the value at X = 0: Line(1,
// 100, 2, 2) runs from (1, 2) to (100, 200), while Line(0, 100, 2, 2) runs from (0, 2) to (99,
// 200).
Points Line(int firstX, int count, double firstY, double slope) {
    Points points;
    for (int i = 0; i < count; ++i) points.emplace_back(firstX + i, firstY + slope * i);
    return points;
}

}  // namespace

TEST_F(WindowTest, ExecutePlotsOneHundredPointsOfEachLine) {
    Click(window->Button1);
    EXPECT_EQ(PointsOf(*window->Series1), Line(1, 100, 1, 1));
    EXPECT_EQ(PointsOf(*window->Series2), Line(1, 100, 2, 2));
    EXPECT_EQ(window->Store().PointCount, 100);

    Click(window->Button1);  // adds, without clearing first
    EXPECT_EQ(window->Series1->Count(), 200);
    EXPECT_EQ(window->Series2->Count(), 200);
}

TEST_F(WindowTest, ClearEmptiesBothSeriesAndKeepsTheCount) {
    Click(window->Button1);
    Click(window->Button2);
    EXPECT_EQ(window->Series1->Count(), 0);
    EXPECT_EQ(window->Series2->Count(), 0);
    // The empty braces value-initialise the array, so all 100 elements must be zero again although
    // PointCount still says 100.
    EXPECT_EQ(window->Store().ArrayX, (std::array<double, 100>{}));
    EXPECT_EQ(window->Store().PointCount, 100);
}

TEST_F(WindowTest, SaveDialogStartsAtXyTxtWithOneFileType) {
    SeenFileDialog seen;
    Trigger(window->N1, {InspectFileDialog(seen, CancelDialog())});
    EXPECT_EQ(seen.typedName, QStringLiteral("x-y.txt"));
    EXPECT_EQ(seen.nameFilters, QStringList{QStringLiteral(".txt (*.txt)")});
    EXPECT_EQ(seen.defaultSuffix, QString());
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptSave);
    EXPECT_FALSE(seen.confirmsOverwrite);
#ifdef Q_OS_WIN
    EXPECT_TRUE(seen.native);  // the system's common dialog, where the platform has one
#else
    EXPECT_FALSE(seen.native);
#endif
    // The suggested name has no folder, so the dialog is expected to open in the process's current
    // directory.
    EXPECT_EQ(seen.directory, QDir::currentPath());
}

// Qt's texts are installed when the first dialog opens, not at start-up:
// the dialog itself must already show them.
TEST_F(WindowTest, FileDialogsShowQtsJapaneseTexts) {
    QTranslator japanese;
    if (!japanese.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        GTEST_SKIP() << "Qt's Japanese texts are not installed";
    const QString expected = japanese.translate("QPlatformTheme", "Cancel");
    // QTranslator returns an empty string for a text it doesn't know. cancelText also starts
    // empty, so without this check a dialog lacking a Cancel button would compare as equal.
    ASSERT_FALSE(expected.isEmpty());
    for (QAction* command : {window->N1, window->N2}) {
        QString cancelText;
        Trigger(command, {[&cancelText](QWidget* modal) {
                    const auto* buttons = modal->findChild<QDialogButtonBox*>();
                    if (buttons != nullptr && buttons->button(QDialogButtonBox::Cancel) != nullptr)
                        cancelText = buttons->button(QDialogButtonBox::Cancel)->text();
                    // The step has to close the dialog itself after reading the button, because it
                    // replaces the ready-made cancelling step.
                    CancelDialog()(modal);
                }});
        EXPECT_EQ(cancelText, expected) << command->text().toStdString();
    }
}

TEST_F(WindowTest, SaveWritesTheArrayFileThroughTheDialog) {
    Click(window->Button1);
    const QString path = PathOf(QStringLiteral("x-y.txt"));
    Trigger(window->N1, {ChooseFile(path)});
    EXPECT_EQ(ReadBytes(path), PlottedFile());
}

TEST_F(WindowTest, SaveOverwritesWithoutAskingAndAddsNoExtension) {
    const QString existing = PathOf(QStringLiteral("old.txt"));
    // The old contents differ from a plotted file, so the comparison below shows that they were
    // replaced and not appended to or kept.
    WriteBytes(existing, "old contents\n");
    const QString bare = PathOf(QStringLiteral("bare"));
    Click(window->Button1);
    Trigger(window->N1, {ChooseFile(existing)});
    Trigger(window->N1, {ChooseFile(bare)});
    EXPECT_EQ(ReadBytes(existing), PlottedFile());
    EXPECT_EQ(ReadBytes(bare), PlottedFile());
    EXPECT_FALSE(QFile::exists(bare + QStringLiteral(".txt")));
}

TEST_F(WindowTest, FileNamesWithJapaneseCharactersWork) {
    const QString path = PathOf(QStringLiteral("配列データ.txt"));
    Click(window->Button1);
    Trigger(window->N1, {ChooseFile(path)});
    EXPECT_EQ(ReadBytes(path), PlottedFile());

    // Clearing first makes the count below come from the load alone. Loading adds to what is
    // shown, so 100 plotted points plus 100 loaded ones would give 200.
    Click(window->Button2);
    Trigger(window->N2, {ChooseFile(path)});
    EXPECT_EQ(window->Series1->Count(), 100);
}

TEST_F(WindowTest, DialogsKeepTheChosenNameForTheirNextUse) {
    const QString path = PathOf(QStringLiteral("kept.txt"));
    SeenFileDialog second;
    Trigger(window->N1, {ChooseFile(path)});
    // The first dialog was accepted with kept.txt. This one is merely inspected and cancelled, and
    // must open with that name and its folder instead of the initial x-y.txt in the current
    // directory.
    Trigger(window->N1, {InspectFileDialog(second, CancelDialog())});
    EXPECT_EQ(second.typedName, QStringLiteral("kept.txt"));
    EXPECT_EQ(second.directory, folder.path());
}

TEST_F(WindowTest, CancelledSaveWritesNothing) {
    Click(window->Button1);
    const QString path = PathOf(QStringLiteral("x-y.txt"));
    WriteBytes(path, "before\n");
    // The dialog's first name is relative: a cancelled save must not write it here.
    const QString previous = QDir::currentPath();
    // The current directory is moved to where a file of the same name already lies, so a write to
    // the relative name would replace "before". The setting belongs to the whole process and is
    // therefore put back right after the command.
    QDir::setCurrent(folder.path());
    Trigger(window->N1, {CancelDialog()});
    QDir::setCurrent(previous);
    EXPECT_EQ(ReadBytes(path), QByteArray("before\n"));
}

// Loading uses the position in the file as X, starting at 0, whereas plotting starts at 1. The
// value 1 plotted at X = 1 therefore comes back at X = 0, and a loaded line lies one step to the
// left of the plotted one.
TEST_F(WindowTest, LoadPlotsAtTheIndexAndAddsToWhatIsShown) {
    const QString path = PathOf(QStringLiteral("x-y.txt"));
    WriteBytes(path, PlottedFile());
    Click(window->Button1);
    SeenFileDialog seen;
    Trigger(window->N2, {InspectFileDialog(seen, ChooseFile(path))});

    Points expected1 = Line(0, 100, 1, 1);
    Points expected2 = Line(0, 100, 2, 2);
    // Merged in ascending X, equal X in the order added: loaded X = i comes
    // after the plotted X = i.
    Points merged1, merged2;
    // X = 0 exists only among the loaded points and X = 100 only among the plotted ones; every X
    // between them occurs twice. At x = 1 the first series holds (1, 1) then (1, 2), and the
    // second (1, 2) then (1, 4), which makes 200 points in each.
    for (int x = 0; x <= 100; ++x) {
        if (x >= 1) {
            merged1.emplace_back(x, x);
            merged2.emplace_back(x, 2 * x);
        }
        if (x <= 99) {
            merged1.emplace_back(x, x + 1);
            merged2.emplace_back(x, 2 * x + 2);
        }
    }
    EXPECT_EQ(PointsOf(*window->Series1), merged1);
    EXPECT_EQ(PointsOf(*window->Series2), merged2);

    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen.typedName, QString());
    // Having no filter and having Qt's catch-all filter are both accepted. The latter is looked up
    // through tr() because its text follows the installed translation.
    EXPECT_TRUE(seen.nameFilters.isEmpty() || seen.nameFilters == QStringList{QFileDialog::tr("All Files (*)")})
        << seen.nameFilters.join(QLatin1Char(',')).toStdString();

    // With the series emptied, a second load must leave exactly the file's points, with nothing
    // merged in.
    Click(window->Button2);
    Trigger(window->N2, {ChooseFile(path)});
    EXPECT_EQ(PointsOf(*window->Series1), expected1);
    EXPECT_EQ(PointsOf(*window->Series2), expected2);
}

TEST_F(WindowTest, SaveClearLoadGivesTheSameFileAgain) {
    const QString first = PathOf(QStringLiteral("first.txt"));
    const QString second = PathOf(QStringLiteral("second.txt"));
    Click(window->Button1);
    Trigger(window->N1, {ChooseFile(first)});
    // Clearing sets the stored X values to zero, so the second file can match only if the load has
    // filled the store again and not just the chart.
    Click(window->Button2);
    Trigger(window->N2, {ChooseFile(first)});
    Trigger(window->N1, {ChooseFile(second)});
    EXPECT_EQ(ReadBytes(second), PlottedFile());
}

TEST_F(WindowTest, CancelledLoadDoesNothing) {
    Click(window->Button1);
    Trigger(window->N2, {CancelDialog()});
    EXPECT_EQ(window->Series1->Count(), 100);
    EXPECT_EQ(window->Store().PointCount, 100);
}

// A zoom dragged on the chart stays through 実行, クリア and ロード; the undo
// drag brings back the automatic axes.
TEST_F(WindowTest, ZoomedViewStaysThroughEveryCommandUntilUndone) {
    const QString path = PathOf(QStringLiteral("x-y.txt"));
    WriteBytes(path, PlottedFile());
    Click(window->Button1);
    TChart* chart = window->Chart1;
    const QRectF plot = chart->Mapping().plot;
    // Turns fractions of the plot area into widget pixels: (0, 0) is its top left corner and (0.5,
    // 0.5) its centre. The rectangle was copied before the first drag, so both drags use the same
    // coordinates.
    const auto at = [&](double fx, double fy) {
        return QPoint(static_cast<int>(plot.left() + fx * plot.width()),
                      static_cast<int>(plot.top() + fy * plot.height()));
    };
    const auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(chart, Qt::LeftButton, {}, from);
        QTest::mouseMove(chart, to);
        QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
    };
    // Dragging right and down zooms in. The drag at the end of the test goes left and up, which is
    // the gesture that undoes the zoom.
    drag(at(0.2, 0.2), at(0.6, 0.7));
    // The view is empty while the axes are automatic, so the test must stop here before
    // dereferencing it.
    ASSERT_TRUE(chart->View());
    const chart::ChartView zoomed = *chart->View();
    Click(window->Button1);
    EXPECT_EQ(chart->View(), zoomed) << "実行";
    Click(window->Button2);
    EXPECT_EQ(chart->View(), zoomed) << "クリア";
    Trigger(window->N2, {ChooseFile(path)});
    // The clear just before leaves 100 points from the load alone, which shows that the command
    // really ran while the view stayed.
    EXPECT_EQ(window->Series1->Count(), 100);
    EXPECT_EQ(chart->View(), zoomed) << "ロード";
    drag(at(0.5, 0.5), at(0.3, 0.3));
    EXPECT_FALSE(chart->View());
}
