/*
 * Tests when a digit display animates a change of text and which way the digits move. The fixture
 * owns a hand-driven clock, a frame clock built on it and a widget built on that; advance() steps
 * the clock frame by frame and pumps Qt events, so a roll takes no real time to wait for. Movement
 * is judged from pixels: inkCentreY() grabs the widget and averages its rows, weighted by alpha.
 * The reduce-motion preference is shared state, so the fixture resets it both before and after a
 * test.
 */
#include "DesignSystem/OrvaneRollingDigits.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowAnimation/TarrowTransaction.h"

#include "fake/ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <chrono>
#include <memory>

namespace {

const TarrowAnimation roll = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::linear, 0.5);

class RollingDigitsTest : public testing::Test {
protected:
    void SetUp() override
    {
        TarrowMotionPreference::shared().setReduceMotion(false);
        QFont font = digits->font();
        font.setPixelSize(24);
        digits->setFont(font);
        digits->resize(60, 40);
        digits->setText("1");
        digits->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // The widget holds on to the frame clock it was built with, so it has to go first; the
        // events left over are then handled with both gone.
        digits.reset();
        frameClock.reset();
        QCoreApplication::processEvents();
        TarrowMotionPreference::shared().setReduceMotion(false);
    }

    void advance(double seconds)
    {
        const auto end =
            clock.now() + std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds));
        // A step ends at the next frame time or at the target, whichever comes first, so the last
        // step may be shorter than a frame and the clock lands exactly on the target.
        while (clock.now() < end) {
            clock.advance(std::min(TarrowFrameClock::nextFrameTime(clock.now()), end) - clock.now());
            QCoreApplication::processEvents();
        }
    }

    // The vertical centre of the drawn ink, in pixels.
    double inkCentreY()
    {
        const QImage image = digits->grab().toImage();
        double weighted = 0;
        double total = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                weighted += alpha * y;
                total += alpha;
            }
        }
        // -1 stands for an image without ink and avoids a division by zero. With alpha 255 on one
        // pixel each in rows 10 and 20 the result is 7650 / 510 = 15.
        return total > 0 ? weighted / total : -1;
    }

    // Members are built in this order, and each of the later two needs the one before it.
    ManualClock clock;
    std::unique_ptr<TarrowFrameClock> frameClock = std::make_unique<TarrowFrameClock>(clock);
    std::unique_ptr<OrvaneRollingDigits> digits = std::make_unique<OrvaneRollingDigits>(*frameClock);
};

} // namespace

TEST_F(RollingDigitsTest, RollsOnlyForAnAnimatedChangeWhileShownAndMotionIsNotReduced)
{
    digits->setText("2");
    EXPECT_FALSE(digits->isRolling()) << "a change outside an animation shows at once";

    TarrowTransaction::with(roll, [&] { digits->setText("3"); });
    EXPECT_TRUE(digits->isRolling());
    advance(0.6);
    EXPECT_FALSE(digits->isRolling());
    EXPECT_EQ(digits->rollProgress(), 1.0);
    EXPECT_EQ(clock.sleeperCount(), 0u) << "no frames once the roll ends";

    TarrowMotionPreference::shared().setReduceMotion(true);
    TarrowTransaction::with(roll, [&] { digits->setText("4"); });
    EXPECT_FALSE(digits->isRolling()) << "never with reduced motion";
    TarrowMotionPreference::shared().setReduceMotion(false);

    digits->hide();
    TarrowTransaction::with(roll, [&] { digits->setText("5"); });
    EXPECT_FALSE(digits->isRolling()) << "not while hidden";
    EXPECT_EQ(digits->text(), "5");
}

TEST_F(RollingDigitsTest, DigitsRollUpwardWhetherTheNumberGrowsOrShrinks)
{
    for (const auto& [from, to] : {std::pair{"1", "7"}, std::pair{"7", "1"}}) {
        SCOPED_TRACE(testing::Message() << from << " → " << to);
        // Outside a transaction both texts show at once, which gives the resting centres that the
        // roll is measured against.
        digits->setText(to);
        const double restingTo = inkCentreY();
        digits->setText(from);
        const double restingFrom = inkCentreY();
        TarrowTransaction::with(roll, [&, to = to] { digits->setText(to); });
        // y grows downwards, so a smaller centre is higher up. The samples fall at 0.1 s, 0.4 s
        // and 0.6 s of a 0.5 s linear roll: early, late and finished.
        advance(0.1);
        EXPECT_LT(inkCentreY(), restingFrom - 2) << "the leaving digit has moved up";
        advance(0.3);
        EXPECT_GT(inkCentreY(), restingTo + 2) << "the arriving digit comes up from below";
        advance(0.2);
        EXPECT_NEAR(inkCentreY(), restingTo, 0.01) << "and settles on the line";
    }
}
