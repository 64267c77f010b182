#include "ManualTime.h"
#include "PanelDemo.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

// The top left of the compact leading slot's placeholder in the panel's pixels as the X server
// holds them: its solid orange pixels, the antialiased edge left out. (-1, -1) when it is not
// there.
QPoint leadingSlotOnScreen(const QImage& screen)
{
    QPoint topLeft(-1, -1);
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            const QColor color = screen.pixelColor(x, y);
            if (color.red() > 240 && color.green() > 140 && color.green() < 180 && color.blue() < 40) {
                if (topLeft.x() < 0 || x < topLeft.x()) {
                    topLeft.setX(x);
                }
                if (topLeft.y() < 0) {
                    topLeft.setY(y);
                }
            }
        }
    }
    return topLeft;
}

} // namespace

// The pill's content follows the chrome while it moves and then stays put: the spring's last
// swings around its target, each a fraction of a pixel that leaves the chrome's own pixels as
// they are, do not move the content a pixel away and back. The panel moves on a manual clock
// and every frame of the close, one a sixtieth of a second, is read back from the X server.
TEST(CompactPillRest, TheContentComesToRestOnceAndStaysAfterAClose)
{
    ManualClock clock;
    PanelDemo demo(PanelDemo::Options{.clock = &clock});
    demo.tarrow().expand(std::nullopt);
    advanceInSteps(clock, 3);

    demo.tarrow().compact(std::nullopt);
    std::vector<QPoint> places;
    for (int index = 0; index < 3 * TarrowFrameClock::framesPerSecond; ++index) {
        clock.advance(secondsDuration(1.0 / TarrowFrameClock::framesPerSecond));
        runPendingEvents();
        places.push_back(leadingSlotOnScreen(demo.screenshot(120)));
    }

    const QPoint rest = places.back();
    ASSERT_NE(rest, QPoint(-1, -1)) << "the compact content did not show";
    // Each place it showed at, with the number of frames it stayed there.
    std::ostringstream trail;
    for (auto run = places.begin(); run != places.end();) {
        const auto end = std::find_if(run, places.end(), [&](const QPoint& place) { return place != *run; });
        trail << " " << run->x() << "," << run->y() << " (" << (end - run) << ")";
        run = end;
    }
    const auto reached = std::find(places.begin(), places.end(), rest);
    EXPECT_TRUE(std::all_of(reached, places.end(), [&](const QPoint& place) { return place == rest; }))
        << "the content moved after it had come to rest at " << rest.x() << "," << rest.y() << ":" << trail.str();
}
