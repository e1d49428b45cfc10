// What assistive technology learns of the window through Qt's accessibility interfaces.
#include <QAccessible>
#include <QLabel>
#include <QPushButton>

#include "ui/chart/TChart.h"
#include "ui/tests/WindowFixture.h"

namespace {

// Expected before anything is plotted and again after Button2: the red line comes first, then the
// green one, and both report having no points.
const QString EmptyLines = QStringLiteral("赤い線: 点なし。緑の線: 点なし。");
// Expected after one click on Button1. X runs from 1 to 100 for both lines, while Y ends at 100
// for y=x and at 200 for y=2x.
const QString PlottedLines = QStringLiteral("赤い線: 100 点、X 1〜100、Y 1〜100。緑の線: 100 点、X 1〜100、Y 2〜200。");

}  // namespace

TEST_F(WindowTest, ChartIsNamedByItsTitleAndDescribesItsLines) {
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(window->Chart1);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    EXPECT_EQ(chart->text(QAccessible::Name), QStringLiteral("y=x,y=2xのグラフ"));
    EXPECT_EQ(chart->text(QAccessible::Description), EmptyLines);

    Click(window->Button1);
    EXPECT_EQ(chart->text(QAccessible::Description), PlottedLines);
    Click(window->Button2);
    EXPECT_EQ(chart->text(QAccessible::Description), EmptyLines);
}

TEST_F(WindowTest, EmptyLabelIsHiddenFromAssistiveTechnology) {
    QAccessibleInterface* client = QAccessible::queryAccessibleInterface(window->centralWidget());
    ASSERT_NE(client, nullptr);
    QStringList shown;
    bool label3Seen = false;
    // Children are visited in index order, which the final list comparison depends on. Label3 is
    // looked for before invisible children are skipped; otherwise a label missing from the tree
    // would pass for a hidden one.
    for (int i = 0; i < client->childCount(); ++i) {
        QAccessibleInterface* child = client->child(i);
        ASSERT_NE(child, nullptr);
        label3Seen = label3Seen || child->object() == window->Label3;
        if (child->state().invisible) continue;
        shown.append(child->text(QAccessible::Name));
        EXPECT_FALSE(child->text(QAccessible::Name).isEmpty()) << "a blank " << child->role() << " is shown";
    }
    EXPECT_TRUE(label3Seen);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(window->Label3)->state().invisible);
    // The widget itself must remain visible, so hiding it with setVisible(false) would satisfy the
    // check above but fail here.
    EXPECT_TRUE(window->Label3->isVisible()) << "on screen it stays";
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("実行"),
                           QStringLiteral("クリア"),
                           QStringLiteral("y=x,y=2xのグラフ"),
                           QStringLiteral("y=x 、 y=2x"),
                           QStringLiteral("のグラフを表示します")}));
}
