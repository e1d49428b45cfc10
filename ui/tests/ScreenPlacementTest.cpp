// Where the window goes on screens of any size.
#include <gtest/gtest.h>

#include "ui/ScreenPlacement.h"

namespace {

// Both the expected point and the available rectangle use desktop coordinates, so a screen need
// not start at (0, 0).
struct PlacementCase {
    const char* name;
    QRect available;
    QSize frame;
    QPoint expected;
};

TEST(ScreenPlacement, DesignedPositionWhereTheFrameFitsElseMovedJustEnough) {
    const QPoint designed(192, 107);
    // The right-edge case has 640 - 565 = 75 left for x, while y stays 107 because 107 + 403 = 510
    // is within 512. A frame larger than the screen gets the screen's top-left corner, not a
    // negative position.
    const PlacementCase cases[] = {
        {"fits", {0, 0, 1280, 1024}, {565, 403}, designed},
        {"fits exactly", {0, 0, 757, 510}, {565, 403}, designed},
        {"past the right edge", {0, 0, 640, 512}, {565, 403}, {75, 107}},
        {"past the bottom edge", {0, 0, 1280, 400}, {565, 380}, {192, 20}},
        {"past both", {0, 0, 640, 400}, {565, 380}, {75, 20}},
        {"panel on the left and top", {300, 150, 980, 874}, {565, 403}, {300, 150}},
        {"second screen on the right", {1280, 0, 1920, 1080}, {565, 403}, {1280, 107}},
        {"larger than the screen", {0, 0, 500, 300}, {565, 403}, {0, 0}},
    };
    for (const PlacementCase& c : cases)
        EXPECT_EQ(ui::FittedPosition(designed, c.frame, c.available), c.expected) << c.name;
}

}  // namespace
