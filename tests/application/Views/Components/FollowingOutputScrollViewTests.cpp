/*
 * Checks a scroll view that stays at the end of growing content until the person scrolls away. The
 * tests set the content's height and run pending events to have it laid out; wheel and bar input
 * changes the model's scroll phase and its following flag, which together decide whether growth
 * moves the view. A manual clock measures the pause that ends a wheel scroll. The last tests cover
 * hiding, a finished result and the missing background.
 */
#include "Views/Components/FollowingOutputScrollView.h"

#include "ManualTime.h"

#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Content of a height the test sets, as a growing text would be.
class GrowingContent final : public QWidget {
public:
    int contentHeight = 100;
    // `updateGeometry` only asks for a new layout, so the scroll range changes once pending events
    // have run; tests have to do that before reading it.
    void grow(int by)
    {
        contentHeight += by;
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    // The same for any width, so the scroll range depends on the height set by the test and not on
    // fonts or wrapping.
    int heightForWidth(int) const override { return contentHeight; }
    QSize sizeHint() const override { return {200, contentHeight}; }
};

struct Fixture {
    // Declared before `view`, which is built with it and must be destroyed first.
    ManualClock clock;
    FollowingOutputScrollView view{clock, true};
    GrowingContent* content = new GrowingContent;

    Fixture()
    {
        view.setContent(content);
        view.resize(300, 244);
        view.show();
        settle();
    }
    void settle() { runPendingEvents(); }
    int value() const { return view.verticalScrollBar()->value(); }
    int maximum() const { return view.verticalScrollBar()->maximum(); }
    // Sends 120 per step, the angle of one wheel notch, to the viewport. The event has no scroll
    // phase, as with a plain mouse wheel, so nothing announces the end of scrolling and the view
    // has to find it from a pause.
    void wheel(int steps) // positive: up
    {
        const QPoint centre = view.viewport()->rect().center();
        QWheelEvent event(centre, view.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
        settle();
    }
};

} // namespace

TEST(FollowingOutputScrollView, FollowsGrowthUntilTheWheelScrollsAwayAndAgainAtTheEnd)
{
    Fixture fixture;
    fixture.content->grow(600);
    fixture.settle();
    // If everything fitted, value and maximum would both be 0 and the next check would hold
    // without any following.
    EXPECT_GT(fixture.maximum(), 0);
    EXPECT_EQ(fixture.value(), fixture.maximum());
    EXPECT_TRUE(fixture.view.overlayScrollBar()->isVisible());
    EXPECT_EQ(fixture.view.viewport()->width(), 300); // the bar takes no layout width

    fixture.wheel(1);
    EXPECT_LT(fixture.value(), fixture.maximum() - 24);
    EXPECT_FALSE(fixture.view.model().isFollowingLatest());
    // Waits until the wheel scroll is over, so that the held position below is due to following
    // being off and not to scrolling still in progress.
    advanceInSteps(fixture.clock, 0.25);
    EXPECT_EQ(fixture.view.model().scrollPhase(), FollowingScrollModel::ScrollPhase::idle);
    const int held = fixture.value();
    fixture.content->grow(300);
    fixture.settle();
    EXPECT_EQ(fixture.value(), held);

    for (int step = 0; step < 20; ++step) { // down to the end, a page at most per step
        fixture.wheel(-1);
    }
    EXPECT_EQ(fixture.value(), fixture.maximum());
    EXPECT_TRUE(fixture.view.model().isFollowingLatest());
    // Growth is not followed while the wheel still counts as scrolling, so the pause has to pass
    // first.
    advanceInSteps(fixture.clock, 0.25);
    fixture.content->grow(300);
    fixture.settle();
    EXPECT_EQ(fixture.value(), fixture.maximum());
}

TEST(FollowingOutputScrollView, AWheelCountsAsThePersonsUntilAPauseOfAFifthOfASecond)
{
    Fixture fixture;
    fixture.content->grow(600);
    fixture.settle();
    fixture.wheel(-1); // at the end already: still following, but the person scrolls
    EXPECT_EQ(fixture.view.model().scrollPhase(), FollowingScrollModel::ScrollPhase::interacting);
    // Each wheel step restarts the pause: 0.3 s after the first step, only 0.15 s have passed
    // since the second, so the phase stays `interacting`. The further 0.1 s below make it 0.25 s,
    // and the phase turns idle.
    advanceInSteps(fixture.clock, 0.15);
    fixture.wheel(-1);
    advanceInSteps(fixture.clock, 0.15);
    EXPECT_EQ(fixture.view.model().scrollPhase(), FollowingScrollModel::ScrollPhase::interacting);
    // While the person scrolls, growth waits for them.
    const int before = fixture.value();
    fixture.content->grow(200);
    fixture.settle();
    EXPECT_EQ(fixture.value(), before);
    advanceInSteps(fixture.clock, 0.1);
    EXPECT_EQ(fixture.view.model().scrollPhase(), FollowingScrollModel::ScrollPhase::idle);
}

TEST(FollowingOutputScrollView, DraggingTheBarHoldsTheViewFromPressToRelease)
{
    Fixture fixture;
    fixture.content->grow(600);
    fixture.settle();
    QScrollBar* bar = fixture.view.overlayScrollBar();
    // Makes the bar emit its pressed signal as a drag would, without any mouse events.
    bar->setSliderDown(true);
    EXPECT_EQ(fixture.view.model().scrollPhase(), FollowingScrollModel::ScrollPhase::tracking);
    const int held = fixture.value();
    fixture.content->grow(200);
    fixture.settle();
    EXPECT_EQ(fixture.value(), held); // still following, but the drag holds it
    bar->setValue(bar->maximum());
    fixture.settle();
    // Unlike the wheel, a release ends the phase at once, with no time passing on the clock; as
    // the bar is at the end, following goes on.
    bar->setSliderDown(false);
    EXPECT_EQ(fixture.view.model().scrollPhase(), FollowingScrollModel::ScrollPhase::idle);
    EXPECT_TRUE(fixture.view.model().isFollowingLatest());
    fixture.content->grow(200);
    fixture.settle();
    EXPECT_EQ(fixture.value(), fixture.maximum());
}

TEST(FollowingOutputScrollView, HidingCancelsTheScheduledScrollAndAFinishedResultOpensAtTheTop)
{
    Fixture fixture;
    fixture.content->grow(600);
    for (int round = 0; round < 3; ++round) { // the growth is laid out, its scroll waits
        // Delivers layout requests only and leaves other posted events waiting. It takes several
        // rounds because one layout can ask for another.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    EXPECT_GT(fixture.maximum(), 0);
    fixture.view.hide();
    fixture.settle();
    EXPECT_EQ(fixture.value(), 0);

    ManualClock clock;
    // Built with `false`, for a result that is already complete: neither its 900 of height nor the
    // later growth may move it from the top.
    FollowingOutputScrollView finished(clock, false);
    auto* content = new GrowingContent;
    content->contentHeight = 900;
    finished.setContent(content);
    finished.resize(300, 244);
    finished.show();
    runPendingEvents();
    content->grow(100);
    runPendingEvents();
    EXPECT_EQ(finished.verticalScrollBar()->value(), 0);
}

// The panel's surface shows through: nothing of the scroll view paints a background.
TEST(FollowingOutputScrollView, PaintsNoBackgroundOfItsOwn)
{
    ManualClock clock;
    QWidget surface;
    surface.setAutoFillBackground(true);
    QPalette palette = surface.palette();
    palette.setColor(QPalette::Window, Qt::red);
    surface.setPalette(palette);
    auto* view = new FollowingOutputScrollView(clock, true, &surface);
    // The panel gives its views a window colour of its own; the surface paints itself.
    QPalette panel = view->palette();
    // A different colour from the surface gives a fill away: if the view painted its own window
    // colour, the pixels read below would be blue instead of red.
    panel.setColor(QPalette::Window, Qt::blue);
    view->setPalette(panel);
    view->setContent(new GrowingContent);
    surface.resize(300, 244);
    view->resize(300, 244);
    surface.show();
    runPendingEvents();
    const QImage image = surface.grab().toImage();
    // The content is 100 high at the top of a view 244 high, so y = 200 lies below it and y = 50
    // within it.
    EXPECT_EQ(image.pixelColor(150, 200), QColor(Qt::red)) << "below the content";
    EXPECT_EQ(image.pixelColor(150, 50), QColor(Qt::red)) << "behind the content";
}
