/*
 * Checks what the view model computes from the controller's state and from measurements reported
 * by the views: chrome frames, radii, insets and hover. Tests open the surface on a notched or a
 * plain screen, feed in slot widths or an expanded size, and compare the resulting geometry.
 * Compact hover depends on that order, since a pointer seen before both slots are measured is held
 * back. State changes go through the real controller, so the clock must be advanced for them to
 * take effect.
 */
#include "TarrowTestHarness.h"

#include "TarrowSurface/TarrowViewModel.h"

#include <limits>

class TarrowViewModelTest : public TarrowTest {
protected:
    // A notched 1600-point screen: notch 200 × 32, top bar 32 high, panel 1600 wide.
    TarrowScreen notchedScreen() { return FakeTarrowScreens::notched("notched", QRect(0, 0, 1600, 1000), 200, 32); }

    // Unlike open(), this picks the screen, which decides between notch and floating form, and it
    // keeps the log.
    void openOn(const TarrowScreen& screen, TarrowState state)
    {
        screens.setScreens({screen, mainScreen});
        runPending();
        start(state == TarrowState::expanded ? tarrow->expand(screen) : tarrow->compact(screen));
        advance(0.6);
    }

    // The model is bound to the current controller, so create it after make(), which destroys the
    // previous one.
    std::unique_ptr<TarrowViewModel> model() { return std::make_unique<TarrowViewModel>(*tarrow); }
};

TEST_F(TarrowViewModelTest, NotchFormCompactPillFollowsTheMeasuredSlots)
{
    auto view = model();
    openOn(notchedScreen(), TarrowState::compact);
    view->noteCompactLeadingWidth(40);
    view->noteCompactTrailingWidth(30);
    // 6 + 40 + 200 + 30 + 6, centred in the panel and shifted by (30 - 40) / 2.
    EXPECT_EQ(view->chromeFrame(), QRectF(654, 0, 282, 32));
    EXPECT_EQ(*view->compactGeometry().frame(tarrow->panelSize()), view->chromeFrame());
    EXPECT_DOUBLE_EQ(view->xOffset(), -5);
    EXPECT_DOUBLE_EQ(view->topCornerRadius(), 6);
    EXPECT_DOUBLE_EQ(view->bottomCornerRadius(), 14);
    EXPECT_EQ(view->contentInsets(), TarrowContentInsets::zero());
}

TEST_F(TarrowViewModelTest, FloatingFormSitsBelowTheTopBar)
{
    auto view = model();
    openOn(FakeTarrowScreens::screen("floating", QRect(0, 0, 1600, 1000), 24), TarrowState::compact);
    view->noteCompactLeadingWidth(40);
    view->noteCompactTrailingWidth(40);
    // Notch strip 300 × 24: r = 12, pill 2·12 + 40 + 8 + 40 = 112 wide, 8 below the 24-point bar.
    EXPECT_EQ(view->chromeFrame(), QRectF(744, 32, 112, 24));
    EXPECT_DOUBLE_EQ(view->topPadding(), 32);
    EXPECT_DOUBLE_EQ(view->topCornerRadius(), 12);

    start(tarrow->hide());
    advance(0.1);
    // Hidden, the slot widths no longer count: 2 * 12 + 8 = 32 wide, at x = (1600 - 32) / 2 = 784.
    EXPECT_EQ(view->chromeFrame(), QRectF(784, 32, 32, 24)) << "the empty pill: 2r + 8";
}

TEST_F(TarrowViewModelTest, ExpandedChromeAndTheInsetsHandedToTheContent)
{
    struct Case {
        const char* name;
        bool notched;
        TarrowContentInsets insets;
        double topRadius;
    };
    const Case cases[] = {
        {"notch form", true, {15, 12, 12, 12}, 15},
        {"floating form", false, {20, 12, 0, 0}, 20},
    };
    for (const auto& [name, notched, insets, topRadius] : cases) {
        SCOPED_TRACE(name);
        make(Options{});
        // Built inside the loop because make() has just replaced the controller.
        auto view = model();
        openOn(notched ? notchedScreen() : mainScreen, TarrowState::expanded);
        EXPECT_EQ(view->contentInsets(), insets);
        EXPECT_DOUBLE_EQ(view->topCornerRadius(), topRadius);
        EXPECT_DOUBLE_EQ(view->bottomCornerRadius(), 20);
        view->noteExpandedSize(QSizeF(400, 120));
        const QRectF frame = view->chromeFrame();
        // The chrome is wider than the content by one top radius on each side: 430 in notch form
        // and 440 in floating form. The height is taken over unchanged.
        EXPECT_DOUBLE_EQ(frame.width(), 400 + 2 * topRadius);
        EXPECT_DOUBLE_EQ(frame.height(), 120);
        EXPECT_DOUBLE_EQ(frame.center().x(), tarrow->panelSize().width() / 2);
    }
}

TEST_F(TarrowViewModelTest, SlotMeasurementsCountOnlyWhileCompactAndWhenUsable)
{
    auto view = model();
    openOn(notchedScreen(), TarrowState::expanded);
    view->noteCompactLeadingWidth(50);
    EXPECT_FALSE(view->compactHoverMeasurementsReady()) << "taken while expanded: dropped";

    start(tarrow->compact(std::nullopt));
    // Let the conversion finish, so that the widths below arrive while the surface is compact.
    advance(1.0);
    for (const double unusable :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1.0}) {
        view->noteCompactLeadingWidth(unusable);
    }
    // Unusable widths leave the value at 0. A measured zero looks the same, so readiness has to be
    // tracked apart from the width.
    EXPECT_DOUBLE_EQ(view->compactLeadingWidth(), 0);
    view->noteCompactLeadingWidth(0);
    view->noteCompactTrailingWidth(30);
    EXPECT_TRUE(view->compactHoverMeasurementsReady()) << "zero is a measurement";
}

TEST_F(TarrowViewModelTest, HoverOverAnUnmeasuredPillWaitsForTheMeasurements)
{
    auto view = model();
    openOn(notchedScreen(), TarrowState::compact);
    // The point is on the pill, but with no slot measured its outline is not known yet, so the
    // model stores the point and reports no hover.
    view->handleHoverActive(QPointF(800, 10));
    EXPECT_TRUE(view->compactHoverAdmission().pendingActivePoint);
    EXPECT_FALSE(tarrow->isHovering()) << "nothing reported yet";

    view->noteCompactLeadingWidth(40);
    // One slot is not enough; the stored point is judged when the second arrives.
    EXPECT_FALSE(tarrow->isHovering());
    view->noteCompactTrailingWidth(30);
    EXPECT_FALSE(view->compactHoverAdmission().pendingActivePoint);
    EXPECT_TRUE(tarrow->isHovering()) << "admitted at its point once both slots are measured";
    // Hovering starts an expansion, and 0.5 s takes it past the 0.25 s intermediate hide.
    advance(0.5);
    EXPECT_EQ(tarrow->state(), TarrowState::expanded);

    // Expanded: every sample is within; an end reports an exit.
    view->handleHoverActive(QPointF(5, 400));
    EXPECT_TRUE(tarrow->isHovering());
    view->handleHoverEnded();
    EXPECT_FALSE(tarrow->isHovering());
    advance(0.5);

    // Compact again, measured: a point outside the pill's outline is not hovering.
    ASSERT_EQ(tarrow->state(), TarrowState::compact);
    ASSERT_EQ(view->state(), TarrowState::compact);
    // Inside the frame, which spans x 654 to 936 and y 0 to 32, yet outside the drawn outline; a
    // plain rectangle test would accept it.
    view->handleHoverActive(QPointF(655, 31));
    EXPECT_FALSE(tarrow->isHovering()) << "the pill's rounded corner";
    view->handleHoverActive(QPointF(800, 10));
    EXPECT_TRUE(tarrow->isHovering());
}

TEST_F(TarrowViewModelTest, AStateChangeAwayFromCompactDropsThePendingHover)
{
    auto view = model();
    openOn(notchedScreen(), TarrowState::compact);
    view->handleHoverActive(QPointF(800, 10));
    start(tarrow->expand(std::nullopt));
    // Conversion takes 0.25 + 0.4 = 0.65 s, so the surface has settled as expanded by now.
    advance(0.7);
    EXPECT_FALSE(view->compactHoverAdmission().pendingActivePoint);
}

TEST_F(TarrowViewModelTest, TheSameExpandedSizeReportedTwiceStartsOneGrace)
{
    auto view = model();
    // Declared before the subscription, so the list outlives the sink that writes to it.
    std::vector<bool> grace;
    auto subscription = tarrow->isLayoutGraceActivePublisher().sink([&](const bool& value) { grace.push_back(value); });
    view->noteExpandedSize(QSizeF(300, 100));
    // The single false is the current value, delivered on subscribing; the size reported while
    // hidden added nothing.
    EXPECT_EQ(grace, (std::vector{false})) << "hidden: dropped";
    openOn(mainScreen, TarrowState::expanded);
    view->noteExpandedSize(QSizeF(300, 100));
    view->noteExpandedSize(QSizeF(300, 100));
    // Just one true: the second report equals the tracked size and is ignored. No time passes in
    // between, so the grace has not ended either.
    EXPECT_EQ(grace, (std::vector{false, true}));
    EXPECT_EQ(view->trackedExpandedSize(), QSizeF(300, 100));
}

TEST_F(TarrowViewModelTest, DisabledSlotsCountAsMeasuredWithZeroWidth)
{
    make(Options{.withoutCompactContent = true});
    auto view = model();
    // Without compact content no slot would ever report a width, so waiting for one would hold
    // back hover for good.
    EXPECT_TRUE(view->compactHoverMeasurementsReady());
    EXPECT_DOUBLE_EQ(view->compactGeometry().leadingWidth, 0);
}
