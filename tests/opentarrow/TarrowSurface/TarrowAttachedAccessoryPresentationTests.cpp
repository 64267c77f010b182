/*
 * Checks how the accessory card attached to the chrome comes in and goes away, on a clock the
 * tests move by hand. The fixture feeds inputs and a content size to the presentation, lets
 * pending events run and then advances the clock. A callback logs each change together with the
 * animation of the current transaction. Sequences start on a later event-loop turn, so pending
 * events must run before a new state can be expected.
 */
#include "TarrowSurface/TarrowAttachedAccessoryPresentation.h"

#include "TarrowAnimation/TarrowTransaction.h"
#include "ManualTime.h"
#include "fake/ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Inputs = TarrowAttachedAccessoryPresentation::Inputs;

// The accessory of the application: the update shelf, 492 points wide.
TarrowAttachedAccessoryStyle shelfStyle()
{
    // The insets add 8 + 8 to the height and 10 + 10 to the width, so content of 492 by 80 makes a
    // card of 512 by 96. The leading 6 counts in the frame's height only, which becomes 102.
    return {6, 15, TarrowEdgeInsets{8, 8, 10, 10}, TarrowAttachedAccessoryMotion::standard()};
}

// Turns an animation into short text for the log. std::to_string writes six decimals and the text
// is cut, not rounded: 0.16 becomes "0.160000" and then "0.16".
std::string describe(const std::optional<TarrowAnimation>& animation)
{
    if (!animation) {
        return "at once";
    }
    if (const auto* spring = std::get_if<TarrowAnimation::Spring>(&animation->value)) {
        return "spring " + std::to_string(spring->response).substr(0, 4) + " damping "
               + std::to_string(spring->dampingFraction).substr(0, 3);
    }
    const auto& curve = std::get<TarrowAnimation::Curve>(animation->value);
    return std::string(curve.easing == TarrowAnimation::Curve::Easing::easeOut ? "ease-out " : "other curve ")
           + std::to_string(curve.duration).substr(0, 4);
}

// A card of the shelf's configuration on the manual clock. The log holds every state the card
// passes through with the animation it moved with.
class TarrowAttachedAccessoryPresentationTest : public testing::Test {
protected:
    static constexpr double contentHeight = 80;

    void TearDown() override
    {
        // The card must go first and the events run after it, so that a wait it leaves behind has
        // had its turn to end before the sleepers are counted.
        presentation.reset();
        runPending();
        EXPECT_EQ(clock.sleeperCount(), 0u) << "a sequence kept waiting after the card was gone";
    }

    void make(Inputs inputs, QSizeF contentSize = QSizeF(492, contentHeight),
              std::optional<bool> requested = std::nullopt)
    {
        presentation = std::make_unique<TarrowAttachedAccessoryPresentation>(clock, inputs);
        presentation->setContentSize(contentSize);
        presentation->setRequestedPresentation(requested);
        // The animation is read inside the callback, since it belongs to the transaction in which
        // the change happens.
        presentation->setOnStateChange(
            [this] { log.push_back(cardState() + " " + describe(TarrowTransaction::current())); });
        runPending();
        // Drops what the first turn logged, so a test sees only the changes that follow.
        log.clear();
    }

    static Inputs shelf(bool expanded, double collapsedChromeWidth = 300, double retention = 0.5,
                        bool reduceMotion = false)
    {
        return {shelfStyle(), expanded, collapsedChromeWidth, retention, reduceMotion};
    }

    // Expands the chrome and lets the card come in fully.
    void showCard(Inputs inputs = shelf(true))
    {
        make(inputs);
        advance(0.5);
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(cardState(), "shown");
        log.clear();
    }

    // Runs the pending events as well; a test that wants to see the state before the next turn
    // calls the presentation directly.
    void setInputs(Inputs inputs)
    {
        presentation->setInputs(inputs);
        runPending();
    }

    // Puts the two flags into one word: "reserved" means the card takes up space without being
    // visible.
    std::string cardState() const
    {
        if (presentation->surfaceVisible()) {
            return presentation->occupiesLayout() ? "shown" : "shown without space";
        }
        return presentation->occupiesLayout() ? "reserved" : "absent";
    }

    static void runPending() { runPendingEvents(); }
    void advance(double seconds) { advanceInSteps(clock, seconds); }

    ManualClock clock;
    std::unique_ptr<TarrowAttachedAccessoryPresentation> presentation;
    std::vector<std::string> log;
};

TEST_F(TarrowAttachedAccessoryPresentationTest, ExpandingReservesTheShelfAtOnceAndFadesItInAfterTheDelay)
{
    make(shelf(false));
    presentation->setInputs(shelf(true));
    EXPECT_EQ(cardState(), "absent") << "the sequence starts on the next turn";
    runPending();
    EXPECT_EQ(cardState(), "reserved");
    EXPECT_EQ(presentation->cardSize(), QSizeF(512, 8 + contentHeight + 8));
    EXPECT_EQ(presentation->frameSize(), QSizeF(512, 6 + 8 + contentHeight + 8));
    // The card is blurred as long as it is hidden and sharp once shown.
    EXPECT_EQ(presentation->blurRadius(), 5);

    // The two steps bracket the fade-in delay between 0.215 and 0.225 seconds, so the test does
    // not depend on hitting the exact moment.
    advance(0.215);
    EXPECT_EQ(cardState(), "reserved");
    advance(0.01);
    EXPECT_EQ(cardState(), "shown");
    EXPECT_EQ(presentation->blurRadius(), 0);
    // The log has one entry for each notice, not for each distinct state, hence "reserved at once"
    // twice.
    EXPECT_EQ(log, (std::vector<std::string>{"reserved at once", "reserved at once", "shown spring 0.16 damping 1.0"}));
}

TEST_F(TarrowAttachedAccessoryPresentationTest, ContentWithoutSizeIsNeverPresented)
{
    // One side of zero or less is enough to keep the card away, even with the chrome expanded and
    // well past the fade-in delay.
    for (const QSizeF size : {QSizeF(0, 0), QSizeF(0, 40), QSizeF(492, 0), QSizeF(-5, 40)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        make(shelf(true), size);
        advance(0.5);
        EXPECT_EQ(cardState(), "absent");
        EXPECT_FALSE(presentation->presentationRequested());
        EXPECT_EQ(presentation->frameSize(), QSizeF(0, 0));
        EXPECT_EQ(presentation->cardSize(), QSizeF(0, 0));
        EXPECT_EQ(presentation->gap(), 0);
    }
}

TEST_F(TarrowAttachedAccessoryPresentationTest, TheContentsRequestDecidesWhileTheChromeIsExpanded)
{
    // The content's refusal outweighs the expanded chrome. Without a request, as in the other
    // tests, the chrome alone brings the card in.
    make(shelf(true), QSizeF(492, contentHeight), false);
    advance(0.5);
    EXPECT_EQ(cardState(), "absent");

    presentation->setRequestedPresentation(true);
    runPending();
    EXPECT_EQ(cardState(), "reserved");
    advance(0.215);
    EXPECT_EQ(cardState(), "reserved");
    advance(0.01);
    EXPECT_EQ(cardState(), "shown");

    // Withdrawn while the chrome stays: the card fades at full size and leaves after the
    // dismissal's own duration.
    log.clear();
    presentation->setRequestedPresentation(false);
    runPending();
    EXPECT_EQ(presentation->frameSize(), QSizeF(512, 6 + 8 + contentHeight + 8));
    // The space goes between 0.195 and 0.205 seconds, well before the retention of 0.5, which
    // applies when the chrome collapses.
    advance(0.195);
    EXPECT_EQ(cardState(), "reserved");
    advance(0.01);
    EXPECT_EQ(cardState(), "absent");
    EXPECT_EQ(log, (std::vector<std::string>{"reserved spring 0.20 damping 1.0", "absent at once"}));
}

TEST_F(TarrowAttachedAccessoryPresentationTest, CollapsingNarrowsTheFrameAndKeepsItsHeightForTheRetention)
{
    struct Case {
        double collapsedChromeWidth;
        double expectedWidth;
    };
    // The frame takes the smaller of the collapsed chrome's width and the card's 512, but no less
    // than 0: 300 stays 300, 600 becomes 512 and -20 becomes 0.
    for (const auto& [collapsedChromeWidth, expectedWidth] : {Case{300, 300}, Case{600, 512}, Case{-20, 0}}) {
        SCOPED_TRACE(collapsedChromeWidth);
        showCard();
        setInputs(shelf(false, collapsedChromeWidth, 0.5));
        EXPECT_EQ(cardState(), "reserved");
        EXPECT_EQ(presentation->frameSize(), QSizeF(expectedWidth, 6 + 8 + contentHeight + 8));
        advance(0.495);
        EXPECT_EQ(cardState(), "reserved");
        advance(0.01);
        EXPECT_EQ(cardState(), "absent");
        EXPECT_EQ(presentation->frameSize(), QSizeF(0, 0));
        EXPECT_EQ(log, (std::vector<std::string>{"reserved spring 0.20 damping 1.0", "absent at once"}));
    }
}

TEST_F(TarrowAttachedAccessoryPresentationTest, ReExpandingDuringTheRetentionKeepsTheSpaceAndFadesInAgain)
{
    showCard();
    setInputs(shelf(false));
    // Leaves 0.2 of the 0.5 second retention to run when the chrome expands again.
    advance(0.3);
    setInputs(shelf(true));
    EXPECT_EQ(presentation->frameSize().width(), 512);
    // The fade-in delay starts over at the second expansion. By now the old retention would have
    // run out as well, so "reserved" also shows that it no longer removes the card.
    advance(0.215);
    EXPECT_EQ(cardState(), "reserved");
    advance(0.5);
    EXPECT_EQ(cardState(), "shown");
    for (const auto& entry : log) {
        // rfind() from position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(entry.rfind("absent", 0), std::string::npos) << "the card left the layout: " << entry;
    }
}

TEST_F(TarrowAttachedAccessoryPresentationTest, ReducedMotionShowsAtOnceNeverBlursAndFadesOutQuickly)
{
    make(shelf(false, 300, 0.5, true));
    EXPECT_EQ(presentation->blurRadius(), 0);
    // With reduced motion the spring passed in is replaced by a short ease-out.
    EXPECT_EQ(describe(presentation->chromeGeometryAnimation(TarrowAnimation::spring(0.4, 0.8))), "ease-out 0.09");

    setInputs(shelf(true, 300, 0.5, true));
    // Shown without the clock having moved: the fade-in delay is skipped.
    EXPECT_EQ(cardState(), "shown");
    setInputs(shelf(false, 300, 0.5, true));
    EXPECT_EQ(presentation->blurRadius(), 0);
    advance(0.495);
    EXPECT_EQ(cardState(), "reserved") << "the space is kept with reduced motion too";
    advance(0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"reserved at once", "reserved at once", "shown at once",
                                             "reserved ease-out 0.09", "absent at once"}));
}

TEST_F(TarrowAttachedAccessoryPresentationTest, NegativeTimingsCountAsZero)
{
    auto inputs = shelf(true, 300, -1);
    inputs.style.motion = {-1, -1, -1, 5};
    make(inputs);
    // Far shorter than the usual delay of about 0.22 seconds, so the card can be shown only if the
    // negative times act as zero.
    advance(0.005);
    EXPECT_EQ(cardState(), "shown");
    // This style has its standard motion back and only the retention is still negative, so that
    // alone lets the space go at once.
    setInputs(shelf(false, 300, -1));
    advance(0.005);
    EXPECT_EQ(cardState(), "absent");
}

TEST_F(TarrowAttachedAccessoryPresentationTest, DestroyingTheCardEndsItsWaitWithoutAChange)
{
    make(shelf(true));
    // The one sleeper is the wait before the fade-in.
    EXPECT_EQ(clock.sleeperCount(), 1u);
    presentation.reset();
    // The wait ends on an event-loop turn, so the events have to run before the count can drop to
    // 0.
    runPending();
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

} // namespace
