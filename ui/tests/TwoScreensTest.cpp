// The window goes by the screen that holds its designed place: here a small
// screen left of the primary one. Qt first gives the window the primary,
// so the move onto the small screen is also a change of screen.
#include <QGuiApplication>
#include <QScreen>

#include "ui/tests/WindowFixture.h"

TEST_F(WindowTest, FitsOnTheScreenThatHoldsTheDesignedPlace) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run with the two-screen configuration";
    const QScreen* left = QGuiApplication::screenAt(QPoint(192, 107));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(left, QGuiApplication::primaryScreen());

    // Larger than the small screen both ways: its top-left corner stays on
    // it, at the screen's corner, rather than at (192, 107) on the primary.
    const QRect available = left->availableGeometry();
    const QRect frame = window->frameGeometry();
    ASSERT_GT(frame.width(), available.width());
    ASSERT_GT(frame.height(), available.height());
    EXPECT_EQ(frame.topLeft(), available.topLeft());
    EXPECT_EQ(window->screen(), left);
}
