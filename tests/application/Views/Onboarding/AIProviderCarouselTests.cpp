#include "../ViewContextFixture.h"
#include "../ViewInput.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "Views/Onboarding/Carousel/AIProviderCarousel.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselArrow.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselDot.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselDrag.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselItem.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselLayout.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselNavigation.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselStage.h"

#include "ReducedMotion.h"

#include <QAccessible>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Option = AIConnectionOption;
namespace Layout = AIProviderCarouselLayout;

Layout::CardLook cardOf(const std::array<Layout::CardLook, 5>& cards, Option option)
{
    return cards[static_cast<std::size_t>(Layout::indexOf(option))];
}

void expectLook(const Layout::CardLook& look, double displacement, double scale, double opacity, double blur,
                const char* what)
{
    EXPECT_NEAR(look.displacement, displacement, 1e-9) << what;
    EXPECT_NEAR(look.scale, scale, 1e-9) << what;
    EXPECT_NEAR(look.opacity, opacity, 1e-9) << what;
    EXPECT_NEAR(look.blurRadius, blur, 1e-9) << what;
    EXPECT_NEAR(look.stackingOrder, 10 - std::abs(displacement), 1e-9) << what;
}

TEST(AIProviderCarouselLayout, CardsAtRestAndDuringADrag)
{
    const auto rest = Layout::cards(Option::chatGPT, 0);
    expectLook(cardOf(rest, Option::chatGPT), 0, 1, 1, 0, "selected");
    expectLook(cardOf(rest, Option::claude), -150, 0.86, 0.62, 0.35, "left neighbour");
    expectLook(cardOf(rest, Option::openAIAPIKey), 150, 0.86, 0.62, 0.35, "right neighbour");
    expectLook(cardOf(rest, Option::gemini), -300, 0.86, 0, 0.35, "two slots left");
    expectLook(cardOf(rest, Option::openRouter), 300, 0.86, 0, 0.35, "two slots right");

    // 75 points to the right: the selected card and its left neighbour both stand 75 out.
    const auto dragged = Layout::cards(Option::chatGPT, 75);
    expectLook(cardOf(dragged, Option::chatGPT), 75, 0.93, 0.81, 0.175, "selected");
    expectLook(cardOf(dragged, Option::claude), -75, 0.93, 0.81, 0.175, "left neighbour");
    expectLook(cardOf(dragged, Option::gemini), -225, 0.86, 1 - 0.38 * 1.5, 0.35, "two slots left");

    // A selection outside the ring places the cards as for the first option.
    EXPECT_EQ(Layout::cards(static_cast<Option>(42), 0), rest);
}

TEST(AIProviderCarouselLayout, OpacityHoldsAt0373FromTheBandTo300)
{
    const struct {
        double displacement;
        double opacity;
    } cases[] = {{240, 1 - 0.38 * 1.6}, {247.5, 0.373}, {270, 0.373}, {299.9, 0.373}, {300, 0}, {-300, 0}, {420, 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(Layout::look(Option::claude, c.displacement).opacity, c.opacity, 1e-9) << c.displacement;
    }
}

TEST(AIProviderCarouselLayout, TheRingNeverEndsAndADragStepsAtMostOnce)
{
    EXPECT_EQ(Layout::previousOption(Option::chatGPT), Option::claude);
    EXPECT_EQ(Layout::nextOption(Option::chatGPT), Option::openAIAPIKey);
    EXPECT_EQ(Layout::nextOption(Option::claude), Option::chatGPT);

    const struct {
        const char* name;
        double translation;
        double predicted;
        std::optional<Option> selected;
    } cases[] = {
        {"slow release at 40", -40, -40, std::nullopt},
        {"slow release at 42", 42, 42, std::nullopt},
        {"flick predicted past 42", -20, -60, Option::openAIAPIKey},
        {"flick to the right", 20, 60, Option::claude},
        {"back-swing: the release counts", -50, -10, Option::openAIAPIKey},
        {"400 to the left", -400, -520, Option::openAIAPIKey},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Layout::selectionAfterDrag(Option::chatGPT, c.translation, c.predicted), c.selected) << c.name;
    }
}

TEST(AIProviderCarouselDrag, PredictsFromTheLast80MillisecondsAndNeeds6PointsToStart)
{
    AIProviderCarouselDrag drag;
    drag.begin(QPointF(100, 50), 1000);
    EXPECT_FALSE(drag.move(QPointF(104, 53), 1010)) << "5 points is still a click";
    EXPECT_TRUE(drag.move(QPointF(106, 50), 1020));
    // 60 points per 16 ms ... then steady at 1 point per ms.
    for (int step = 1; step <= 10; ++step) {
        drag.move(QPointF(106 - 10 * step, 50), 1020 + 10 * static_cast<std::uint64_t>(step));
    }
    EXPECT_DOUBLE_EQ(drag.translation(), -94);
    EXPECT_NEAR(drag.velocity(1120), -1000, 1e-9);
    EXPECT_NEAR(drag.predictedTranslation(1120), -94 - 250, 1e-9);
    // Paused 100 ms before the release: no speed left.
    EXPECT_EQ(drag.velocity(1220), 0);
    EXPECT_EQ(drag.predictedTranslation(1220), -94);
}

// A carousel 390 wide on a manual clock.
struct CarouselTest : testing::Test {
    ViewContextFixture view;
    AIProviderCarousel carousel{view.frameClock, Option::chatGPT};
    std::vector<Option> chosen;

    CarouselTest()
    {
        carousel.resize(390, 142);
        carousel.setOnSelect([this](Option option) {
            chosen.push_back(option);
            carousel.setSelection(option);
        });
        carousel.show();
        runPendingEvents();
    }

    AIProviderCarouselStage& stage() const { return *carousel.stage(); }
    double displacementOf(Option option) const { return cardOf(stage().presentedCards(), option).displacement; }

    void mouse(QEvent::Type type, double x, std::uint64_t timestamp)
    {
        const QPointF position(x, 56);
        QMouseEvent event(type, position, stage().mapToGlobal(position), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        event.setTimestamp(timestamp);
        QApplication::sendEvent(&stage(), &event);
    }

    // Presses at x 195, moves to `to` in steps of 10 ms, waits `pause` ms and releases.
    void drag(double to, std::uint64_t pause)
    {
        mouse(QEvent::MouseButtonPress, 195, 1000);
        const int steps = 10;
        for (int step = 1; step <= steps; ++step) {
            mouse(QEvent::MouseMove, 195 + (to - 195) * step / steps, 1000 + 10 * static_cast<std::uint64_t>(step));
        }
        mouse(QEvent::MouseButtonRelease, to, 1100 + pause);
    }
};

TEST_F(CarouselTest, ADragMovesTheCardsAndStepsOnceOrSnapsBack)
{
    mouse(QEvent::MouseButtonPress, 195, 1000);
    mouse(QEvent::MouseMove, 230, 1016);
    mouse(QEvent::MouseMove, 270, 1032);
    EXPECT_DOUBLE_EQ(stage().dragOffset(), 75);
    EXPECT_DOUBLE_EQ(displacementOf(Option::chatGPT), 75);
    EXPECT_DOUBLE_EQ(displacementOf(Option::claude), -75);
    // Held still, then let go at 75: it steps back to the previous option, springing from there.
    mouse(QEvent::MouseButtonRelease, 270, 1400);
    EXPECT_EQ(chosen, std::vector{Option::claude});
    EXPECT_NEAR(displacementOf(Option::claude), -75, 1e-6) << "the spring starts where the card was";
    EXPECT_TRUE(stage().isMoving());
    view.advance(1);
    EXPECT_NEAR(displacementOf(Option::claude), 0, 1e-6);
    EXPECT_FALSE(view.frameClock.isTicking()) << "at rest, no frames";

    // A slow 30-point drag is no step: the cards are back at once.
    drag(165, 300);
    EXPECT_EQ(chosen.size(), 1U);
    EXPECT_EQ(stage().dragOffset(), 0);
    EXPECT_FALSE(stage().isMoving());
    EXPECT_EQ(displacementOf(Option::claude), 0);

    // 400 to the left, fast: one step only.
    drag(-205, 0);
    EXPECT_EQ(chosen, (std::vector{Option::claude, Option::chatGPT}));
}

TEST_F(CarouselTest, ClicksArrowsAndDotsChooseAndTheSelectedOnesChangeNothing)
{
    // A click (under 6 points of movement) on the right neighbour's visible part selects it; where
    // the cards overlap, the selected one on top takes it.
    EXPECT_EQ(stage().cardAt(QPointF(276, 56)), Option::chatGPT);
    mouse(QEvent::MouseButtonPress, 350, 1000);
    mouse(QEvent::MouseMove, 353, 1010);
    mouse(QEvent::MouseButtonRelease, 353, 1020);
    EXPECT_EQ(chosen, std::vector{Option::openAIAPIKey});
    view.advance(1);

    // The selected card and the current dot choose nothing.
    mouse(QEvent::MouseButtonPress, 195, 2000);
    mouse(QEvent::MouseButtonRelease, 195, 2010);
    click(carousel.navigation()->dot(Option::openAIAPIKey));
    EXPECT_EQ(chosen.size(), 1U);

    click(carousel.navigation()->previousArrow());
    click(carousel.navigation()->previousArrow());
    EXPECT_EQ(chosen, (std::vector{Option::openAIAPIKey, Option::chatGPT, Option::claude}));
    click(carousel.navigation()->nextArrow());
    click(carousel.navigation()->dot(Option::gemini));
    EXPECT_EQ(chosen.back(), Option::gemini);
    EXPECT_TRUE(carousel.navigation()->dot(Option::gemini)->isCurrent());
    EXPECT_FALSE(carousel.navigation()->dot(Option::chatGPT)->isCurrent());
    for (QWidget* control : std::initializer_list<QWidget*>{carousel.navigation()->previousArrow(),
                                                            carousel.navigation()->dot(Option::claude)}) {
        EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus) << "a real, focusable button";
    }
}

TEST_F(CarouselTest, ChangesFromOutsideSpringUnlessMotionIsReduced)
{
    carousel.setSelection(Option::gemini);
    EXPECT_TRUE(stage().isMoving());
    EXPECT_NEAR(displacementOf(Option::chatGPT), 0, 1e-6);
    view.advance(1);
    EXPECT_NEAR(displacementOf(Option::gemini), 0, 1e-6);

    const ReducedMotion reduced(true);
    carousel.setSelection(Option::claude);
    EXPECT_FALSE(stage().isMoving());
    EXPECT_EQ(displacementOf(Option::claude), 0);
    // A drag still moves the cards with the pointer.
    mouse(QEvent::MouseButtonPress, 195, 1000);
    mouse(QEvent::MouseMove, 215, 1016);
    EXPECT_DOUBLE_EQ(displacementOf(Option::claude), 20);
    mouse(QEvent::MouseButtonRelease, 215, 1400);
}

TEST_F(CarouselTest, ScreenReadersFindTheStageItsCardsAndTheControls)
{
    EXPECT_EQ(stage().accessibleName(), "AI provider");
    const AIProviderCarouselItem* selected = stage().item(Option::chatGPT);
    EXPECT_EQ(selected->accessibleName(), "ChatGPT, Browser sign-in");
    EXPECT_TRUE(selected->isAccessibleSelected());
    EXPECT_EQ(stage().item(Option::claude)->accessibleName(), "Claude, API key");
    EXPECT_FALSE(stage().item(Option::claude)->isAccessibleSelected());
    EXPECT_TRUE(stage().item(Option::claude)->isVisible());
    EXPECT_FALSE(stage().item(Option::gemini)->isVisible()) << "an invisible card is not offered";
    EXPECT_EQ(carousel.navigation()->previousArrow()->accessibleName(), "Previous provider");
    EXPECT_EQ(carousel.navigation()->nextArrow()->accessibleName(), "Next provider");
    EXPECT_EQ(carousel.navigation()->dot(Option::gemini)->accessibleName(), "Google Gemini");
    // The dots and the cards are one choice among several: radio buttons, the current one
    // checked (the state Orca speaks as "selected").
    for (const Option option : {Option::chatGPT, Option::gemini}) {
        for (QWidget* choice : std::initializer_list<QWidget*>{carousel.navigation()->dot(option), stage().item(option)}) {
            QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(choice);
            ASSERT_NE(heard, nullptr);
            EXPECT_EQ(heard->role(), QAccessible::RadioButton);
            EXPECT_TRUE(heard->state().checkable);
            EXPECT_EQ(heard->state().checked, option == Option::chatGPT);
        }
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(carousel.navigation()->dot(Option::gemini))->text(QAccessible::Name),
              "Google Gemini");
}

TEST_F(CarouselTest, NothingRepaintsWhileIdle)
{
    view.advance(0.5);
    const int painted = stage().paintCount();
    view.advance(1);
    EXPECT_EQ(stage().paintCount(), painted);
    EXPECT_FALSE(view.frameClock.isTicking());
}

} // namespace
