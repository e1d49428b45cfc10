// The window driven by keyboard alone: buttons, F10 and Alt on the menu bar.
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "ui/chart/TFastLineSeries.h"
#include "ui/tests/WindowFixture.h"

namespace {

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Pixels of the palette's highlight in the menu bar's first item.
int HighlightedPixels(QMenuBar* bar, QAction* item) {
    const QImage image = bar->grab().toImage();
    const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
    const QRect area = bar->actionGeometry(item) & image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += image.pixel(x, y) == highlight ? 1 : 0;
    return count;
}

// Keys go to the active window; on X11 it becomes active some time after the request.
void ActivateAndWait(QWidget* window) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

}  // namespace

TEST_F(WindowTest, ReturnAndEnterPressTheFocusedButton) {
    const KeyCase keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                            {"Enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier}};
    ActivateAndWait(window.get());
    for (const KeyCase& key : keys) {
        SCOPED_TRACE(key.name);
        window->Button1->setFocus();
        QTest::keyClick(window->Button1, key.key, key.modifiers);
        EXPECT_EQ(window->Series1->Count(), 100);
        window->Button2->setFocus();
        QTest::keyClick(window->Button2, key.key, key.modifiers);
        EXPECT_EQ(window->Series1->Count(), 0);
    }
    // With a modifier of its own the key is something else.
    window->Button1->setFocus();
    QTest::keyClick(window->Button1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(window->Series1->Count(), 0);
}

TEST_F(WindowTest, F10OpensTheFileMenuWithItsFirstItemSelected) {
    ActivateAndWait(window.get());
    window->Button1->setFocus();
    QTest::keyClick(window->Button1, Qt::Key_F10);
    ASSERT_TRUE(window->File1->isVisible());
    EXPECT_EQ(window->MainMenu1->activeAction(), window->File1->menuAction());
    EXPECT_EQ(window->File1->activeAction(), window->N1);

    QTest::keyClick(window->File1, Qt::Key_Down);  // and the keyboard goes on from there
    EXPECT_EQ(window->File1->activeAction(), window->N2);
    QTest::keyClick(window->File1, Qt::Key_Escape);
    EXPECT_FALSE(window->File1->isVisible());
}

TEST_F(WindowTest, MenuBarReachedWithAltShowsItsCurrentItem) {
    ActivateAndWait(window.get());
    window->Button1->setFocus();
    QAction* file = window->File1->menuAction();
    EXPECT_EQ(HighlightedPixels(window->MainMenu1, file), 0);

    QTest::keyClick(window.get(), Qt::Key_Alt);
    ASSERT_TRUE(window->MainMenu1->hasFocus()) << "Alt did not reach the menu bar";
    EXPECT_EQ(window->MainMenu1->activeAction(), file);
    EXPECT_GT(HighlightedPixels(window->MainMenu1, file), 50);

    QTest::keyClick(window->MainMenu1, Qt::Key_Escape);  // back to the window, nothing shown
    EXPECT_EQ(HighlightedPixels(window->MainMenu1, file), 0);
}
