/*
 * Gives each window test its own exposed form and the helpers to drive it and compare files and
 * plotted points. SetUp stops at the first failed ASSERT, in which case GoogleTest skips the test
 * body but still runs TearDown.
 */
#include "ui/tests/WindowFixture.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "ui/chart/TFastLineSeries.h"

void WindowTest::SetUp() {
    ASSERT_TRUE(folder.isValid());
    window = std::make_unique<TForm1>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

// Destroys the window while the folder still exists; member order alone would remove the folder
// first.
void WindowTest::TearDown() { window.reset(); }

void WindowTest::Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

void WindowTest::Trigger(QAction* item, std::initializer_list<ModalScript::Step> steps) {
    // The steps are queued before trigger(), which runs directly connected slots before it
    // returns.
    ModalScript script;
    for (const ModalScript::Step& step : steps) script.Then(step);
    item->trigger();
    EXPECT_TRUE(script.Finished()) << "a dialog the test expected did not open";
    EXPECT_TRUE(script.Unexpected().isEmpty()) << script.Unexpected().join(QStringLiteral("; ")).toStdString();
}

QString WindowTest::PathOf(const QString& name) const { return folder.filePath(name); }

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray WindowTest::ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// A failed ASSERT leaves only this helper; the calling test goes on.
void WindowTest::WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

Points WindowTest::PointsOf(const TFastLineSeries& series) {
    Points points;
    for (int i = 0; i < series.Count(); ++i) points.emplace_back(series.XValue(i), series.YValue(i));
    return points;
}

QByteArray WindowTest::PlottedFile() {
    // The core's golden file of the same save.
    const QByteArray bytes = ReadBytes(QStringLiteral(ASL_CORE_FIXTURES "/saved-after-plot.txt"));
    EXPECT_FALSE(bytes.isEmpty()) << "cannot read the golden file";
#ifdef Q_OS_WIN
    return QByteArray(bytes).replace("\n", "\r\n");  // lines end as a text-mode file's on Windows
#else
    return bytes;
#endif
}
