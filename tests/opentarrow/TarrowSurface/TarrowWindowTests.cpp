/*
 * Checks how the notch area is measured and how a panel window is built, rebuilt, shaped, faded
 * and removed as settings and screens change. The metrics test needs fake screens alone; the
 * others drive a tarrow through the fixture, where start launches a request, runPending lets
 * queued work run and advance moves time. Rebuilds are read from the size of windows.records.
 * Order matters: a setting made before a window opens shapes that window, and one made later acts
 * on the live one.
 */
#include "TarrowTestHarness.h"

#include "TarrowSurface/TarrowScreenMetrics.h"

using Log = std::vector<std::string>;

TEST(TarrowScreenMetrics, NotchFrameAndTopBarHeight)
{
    // The notch is centred: (3024 - 200) / 2 = 1412.
    const TarrowScreen notched = FakeTarrowScreens::notched("notched", QRect(0, 0, 3024, 1964), 200, 38);
    EXPECT_EQ(TarrowScreenMetrics::notchFrameWithMenubarAsBackup(notched), QRectF(1412, 0, 200, 38));

    struct Case {
        const char* name;
        QRect frame;
        int topBarHeight;
        QRectF notchFrame;
    };
    // Without a notch the frame is 300 wide, centred, and as tall as the top bar. The screen's own
    // origin counts too: 1512 + (1920 - 300) / 2 = 2322, with y = 100. A height of 0 brings in the
    // fallback of 24, while 1 is kept.
    const Case cases[] = {
        {"a 24-point top bar", QRect(0, 0, 1512, 982), 24, QRectF(606, 0, 300, 24)},
        {"a second screen to the right", QRect(1512, 100, 1920, 1080), 30, QRectF(2322, 100, 300, 30)},
        {"a thin bar stays as it is", QRect(0, 0, 1920, 1080), 1, QRectF(810, 0, 300, 1)},
        {"a bar that takes no room gives the fallback", QRect(0, 0, 1920, 1080), 0, QRectF(810, 0, 300, 24)},
    };
    for (const auto& [name, frame, topBarHeight, notchFrame] : cases) {
        SCOPED_TRACE(name);
        const auto screen = FakeTarrowScreens::screen(name, frame, topBarHeight);
        EXPECT_FALSE(screen.hasNotch());
        EXPECT_EQ(TarrowScreenMetrics::notchFrameWithMenubarAsBackup(screen), notchFrame);
        EXPECT_DOUBLE_EQ(TarrowScreenMetrics::menubarHeight(screen), notchFrame.height());
    }
}

TEST_F(TarrowTest, ChromeFormFollowsThePresentationAndTheScreensNotch)
{
    const TarrowScreen notched = FakeTarrowScreens::notched("notched", QRect(0, 0, 3024, 1964), 200, 38);
    struct Case {
        TarrowPresentation presentation;
        bool notchedScreen;
        TarrowChromeForm form;
    };
    // auto_ follows the screen, while an explicit notch or floating wins over it; the last two
    // rows pair each with the screen that would suggest the opposite form.
    const Case cases[] = {
        {TarrowPresentation::auto_, false, TarrowChromeForm::floating},
        {TarrowPresentation::auto_, true, TarrowChromeForm::notch},
        {TarrowPresentation::notch, false, TarrowChromeForm::notch},
        {TarrowPresentation::floating, true, TarrowChromeForm::floating},
    };
    for (const auto& [presentation, notchedScreen, form] : cases) {
        make(Options{});
        tarrow->setPresentation(presentation);
        start(tarrow->compact(notchedScreen ? notched : mainScreen));
        runPending();
        EXPECT_EQ(tarrow->layoutForm(), form);
        // The size comes from the screen and not from the form: the floating chrome on the notched
        // screen still reports 200 by 38, and the notch form on the plain one 300 by 24.
        EXPECT_EQ(tarrow->notchSize(), notchedScreen ? QSizeF(200, 38) : QSizeF(300, 24));
    }
}

TEST_F(TarrowTest, PresentationChangeRebuildsOnlyAVisibleWindowAndKeepsTheState)
{
    tarrow->setPresentation(TarrowPresentation::notch);
    EXPECT_TRUE(windows.records.empty()) << "hidden: used by the next build";

    open(TarrowState::compact);
    EXPECT_EQ(tarrow->layoutForm(), TarrowChromeForm::notch);
    tarrow->setPresentation(TarrowPresentation::notch);
    EXPECT_EQ(windows.records.size(), 1u) << "the same value rebuilds nothing";

    tarrow->setPresentation(TarrowPresentation::floating);
    ASSERT_EQ(windows.records.size(), 2u);
    EXPECT_FALSE(windows.records[0]->isLive());
    EXPECT_EQ(tarrow->layoutForm(), TarrowChromeForm::floating);
    EXPECT_EQ(lastWindow().orderFrontCount, 1);
    EXPECT_DOUBLE_EQ(lastWindow().opacity(), 0.0) << "shown with the fade-in";
    advance(0.2);
    EXPECT_DOUBLE_EQ(lastWindow().opacity(), 1.0);
    EXPECT_EQ(tarrow->state(), TarrowState::compact);
    EXPECT_TRUE(log.empty()) << "no state change, no hook";
}

TEST_F(TarrowTest, ScreenChangesRebuildAVisiblePanelAndRemoveALingeringWindow)
{
    open(TarrowState::expanded);
    // Same name but a new size, so the window is rebuilt to fit: full width, and 600 high, half of
    // the 1200.
    const auto resized = FakeTarrowScreens::screen("main", QRect(0, 0, 1920, 1200));
    screens.setScreens({resized, otherScreen});
    runPending();
    ASSERT_EQ(windows.records.size(), 2u);
    EXPECT_EQ(lastWindow().setup.frame, QRect(0, 0, 1920, 600));
    EXPECT_EQ(tarrow->state(), TarrowState::expanded);
    EXPECT_TRUE(log.empty());

    // The window's screen is unplugged: the panel moves to the main screen.
    screens.setScreens({otherScreen});
    runPending();
    ASSERT_EQ(windows.records.size(), 3u);
    EXPECT_EQ(lastWindow().setup.screen.name, "other");

    // A hide interrupted after its state change leaves the window; a screen change removes it
    // and voids a request that has not run its first step yet.
    start(tarrow->hide());
    advance(0.1);
    start(tarrow->hide());
    advance(0.5);
    ASSERT_TRUE(tarrow->hasLiveWindow());
    // The list is the same as before, yet setting it counts as a screen change. The expand has not
    // run yet when the change is handled; were it not voided, a fourth window would be recorded
    // and the state would leave hidden.
    screens.setScreens({otherScreen});
    start(tarrow->expand(std::nullopt));
    runPending();
    EXPECT_FALSE(tarrow->hasLiveWindow());
    advance(1.0);
    EXPECT_EQ(tarrow->state(), TarrowState::hidden);
    EXPECT_EQ(windows.records.size(), 3u);
}

TEST_F(TarrowTest, ResolvedScreenPrefersTheHostThenTheWindowThenTheMainScreen)
{
    EXPECT_EQ(tarrow->resolvedScreen()->name, "main");
    start(tarrow->compact(otherScreen));
    runPending();
    EXPECT_EQ(tarrow->resolvedScreen()->name, "other");
    tarrow->setScreenProvider([this] { return std::optional(mainScreen); });
    EXPECT_EQ(tarrow->resolvedScreen()->name, "main");
    // A provider that returns no screen is passed over, and the window's screen decides again.
    tarrow->setScreenProvider([] { return std::optional<TarrowScreen>(); });
    EXPECT_EQ(tarrow->resolvedScreen()->name, "other");
}

TEST_F(TarrowTest, WindowDrawsAndTakesThePointerOnlyInsideTheChromeAndTheShownAccessoryCard)
{
    // Noted before the window exists, so the new window has to pick the outline up. A radius of 12
    // on a height of 24 makes the ends half circles: (607, 1) is inside the bounding box, but
    // about 15.6 from the centre at (618, 12).
    QPainterPath pill;
    pill.addRoundedRect(QRectF(606, 0, 300, 24), 12, 12);
    tarrow->noteChromeOutline(pill);
    open(TarrowState::compact);
    const QRegion chrome = lastWindow().drawnRegion;
    EXPECT_EQ(lastWindow().interactiveRegion, chrome) << "a new window starts with the regions";
    EXPECT_EQ(chrome.boundingRect(), QRect(606, 0, 300, 24));
    EXPECT_TRUE(chrome.contains(QPoint(756, 12)));
    EXPECT_FALSE(chrome.contains(QPoint(607, 1))) << "the pill's clear corner";

    QPainterPath card;
    card.addRoundedRect(QRectF(600, 30, 312, 60), 15, 15);
    // The second argument is the strip from y = 24 to 30 between pill and card. It takes the
    // pointer without being drawn, so a pointer crossing from one to the other stays in the
    // interactive region.
    tarrow->noteAttachedAccessoryOutline(card, QRectF(600, 24, 312, 6));
    const struct {
        QPoint point;
        bool takesThePointer;
        bool isDrawn;
    } cases[] = {
        {{756, 12}, true, true},   // the chrome
        {{756, 60}, true, true},   // the card
        {{756, 26}, true, false},  // the gap between them
        {{601, 31}, false, false}, // the card's clear corner
        {{300, 12}, false, false}, // beside the chrome
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lastWindow().interactiveRegion.contains(c.point), c.takesThePointer)
            << c.point.x() << "," << c.point.y();
        EXPECT_EQ(lastWindow().drawnRegion.contains(c.point), c.isDrawn) << c.point.x() << "," << c.point.y();
    }

    tarrow->noteAttachedAccessoryOutline({}, {});
    tarrow->noteChromeOutline({});
    EXPECT_TRUE(lastWindow().interactiveRegion.isEmpty()) << "clicks pass through everywhere";
    EXPECT_TRUE(lastWindow().drawnRegion.isEmpty());
}

TEST_F(TarrowTest, AppearanceReachesTheLiveWindowAndTheNextOne)
{
    tarrow->setChromeAppearance(TarrowAppearance::dark);
    open(TarrowState::compact);
    EXPECT_EQ(lastWindow().appearance, TarrowAppearance::dark);
    tarrow->setChromeAppearance(std::nullopt);
    EXPECT_EQ(lastWindow().appearance, std::nullopt);
}

TEST_F(TarrowTest, AFadeOutThatInterruptsTheFadeInStartsFromTheOpacityOnScreen)
{
    auto configuration = tarrow->transitionConfiguration();
    configuration.animationDuration = 0;
    tarrow->setTransitionConfiguration(configuration);
    start(tarrow->expand(std::nullopt));
    runPending();
    advance(0.05);
    const double shown = lastWindow().opacity();
    ASSERT_GT(shown, 0.0);
    ASSERT_LT(shown, 1.0);
    start(tarrow->hide());
    // A step of 5 ms leaves the fade-out under way; had it started from 1, the opacity could still
    // be above the value shown before.
    advance(0.005);
    EXPECT_LE(lastWindow().opacity(), shown) << "no jump back to 1";
    EXPECT_GT(lastWindow().opacity(), 0.0);
    advance(0.2);
    EXPECT_FALSE(tarrow->hasLiveWindow());
}
