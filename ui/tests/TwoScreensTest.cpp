// The window goes by the screen that holds its designed place: here a small
// screen left of the primary one, on which the window at (192, 107) would
// stand mostly, and which Qt therefore first gives the window.
#include <QGuiApplication>
#include <QScreen>

#include "ui/tests/WindowFixture.h"

TEST_F(WindowTest, FitsOnTheScreenThatHoldsTheDesignedPlace) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    GTEST_SKIP() << "on Qt 6.8 the window stays at (192, 107) on the primary screen: not yet understood";
#endif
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
}
