/*
 * Checks two animated replacements: one that moves and fades pictures of widgets leaving and
 * arriving in a container, and one that turns a symbol into another. Both run on a frame clock
 * driven by a manual clock, so time passes only when a test advances it, and values part of the
 * way through can be compared with worked numbers. Tests read the current layers for the state of
 * the animation and an image for what is really painted. Each fixture destroys the animated object
 * and runs pending events while its clock still exists.
 */
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolReplaceEffect.h"

#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowAnimation/TarrowMotionPreference.h"

#include "ManualTime.h"

#include "ReducedMotion.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Linear over 0.2, so advancing the clock by 0.1 gives half of every value.
const TarrowAnimation linear = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::linear, 0.2);

// Fills its whole area with one colour, so a single pixel tells which subtree was painted there.
class Swatch final : public QWidget {
public:
    Swatch(QColor color, QWidget* parent) : QWidget(parent), color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

// A 100 × 60 container inside a larger window, holding a red subtree that leaves and a blue one
// that arrives in its place.
class SnapshotTransitionTests : public ::testing::Test {
protected:
    SnapshotTransitionTests()
    {
        // Larger than the container, so that anything painted beyond the container's edge at x 100
        // shows up in the image.
        window.resize(200, 100);
        container->setGeometry(0, 0, 100, 60);
        leaving->setGeometry(0, 0, 100, 60);
        arriving->setGeometry(0, 0, 100, 60);
        arriving->hide();
        window.show();
    }

    ~SnapshotTransitionTests() override
    {
        // Frames still asked for end while the clock is there.
        delete container;
        runPendingEvents();
    }

    // Swaps the red subtree for the blue one.
    void swap(std::optional<TarrowAnimation> animation)
    {
        // The order matters: remove is called while the subtree is still shown, and insert once
        // the other one is shown. The look passed in is the far end, which the leaving picture
        // moves towards and the arriving one starts from.
        transition->remove(leaving, {.opacity = 0, .offset = QPointF(-40, 0)}, animation);
        leaving->hide();
        arriving->show();
        transition->insert(arriving, {.opacity = 0, .offset = QPointF(40, 0), .scale = 0.5}, animation);
    }

    QImage rendered()
    {
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Without the flag for the window background, what nobody paints stays transparent, so an
        // alpha of 0 in a test means that nothing was drawn there.
        window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // The members are built in this order for a reason: the frame clock refers to the clock, the
    // widgets hang under the window, and the transition needs both the frame clock and the
    // container.
    ManualClock clock;
    TarrowFrameClock frameClock{clock};
    QWidget window;
    QWidget* container = new QWidget(&window);
    Swatch* leaving = new Swatch(Qt::red, container);
    Swatch* arriving = new Swatch(Qt::blue, container);
    TarrowSnapshotTransition* transition = new TarrowSnapshotTransition(frameClock, container);
};

TEST_F(SnapshotTransitionTests, PicturesMoveBetweenInPlaceAndTheFarEndOnTheFrameClock)
{
    swap(linear);
    auto layers = transition->presentedLayers();
    // The leaving picture comes first and the arriving one second, which paints it on top.
    ASSERT_EQ(layers.size(), 2U);
    EXPECT_FALSE(layers[0].arriving);
    EXPECT_EQ(layers[0].look.opacity, 1);
    EXPECT_EQ(layers[1].look.opacity, 0);
    // The frame is the place the subtree occupies at rest; the offset and the scale are kept apart
    // in the look.
    EXPECT_EQ(layers[1].frame, QRectF(0, 0, 100, 60));

    advanceInSteps(clock, 0.1);
    layers = transition->presentedLayers();
    ASSERT_EQ(layers.size(), 2U);
    // Half way: opacity 0.5 for both, offsets −40 and 40 halved, and a scale between 0.5 and 1, so
    // 0.75. The tolerances leave room for the size of a frame step.
    EXPECT_NEAR(layers[0].look.opacity, 0.5, 0.05);
    EXPECT_NEAR(layers[0].look.offset.x(), -20, 2);
    EXPECT_NEAR(layers[1].look.opacity, 0.5, 0.05);
    EXPECT_NEAR(layers[1].look.offset.x(), 20, 2);
    EXPECT_NEAR(layers[1].look.scale, 0.75, 0.03);
    EXPECT_TRUE(transition->isVisible());

    // 0.1 + 0.12 goes past the full 0.2, so the last frame has certainly come.
    advanceInSteps(clock, 0.12);
    runPendingEvents();
    EXPECT_FALSE(transition->isRunning());
    EXPECT_FALSE(transition->isVisible()) << "nothing to paint, no paints";
    EXPECT_EQ(arriving->graphicsEffect(), nullptr) << "the arrived subtree is seen again";
    // A frame clock that went on ticking would keep waking the program with nothing left to
    // animate.
    EXPECT_FALSE(frameClock.isTicking());
    EXPECT_EQ(rendered().pixelColor(50, 30), QColor(Qt::blue));
}

TEST_F(SnapshotTransitionTests, OnlyThePicturesArePaintedAndOnlyInsideTheContainer)
{
    swap(linear);
    advanceInSteps(clock, 0.1);
    const QImage image = rendered();
    // Half of the blue picture over half of the red one; the real blue subtree under them is not
    // painted, or the middle would be solid blue.
    const QColor middle = image.pixelColor(60, 30);
    // Blue at 0.5 over red at 0.5 gives 0.5 + 0.5 × 0.5 = 0.75. Blue holds two thirds of that and
    // red one third, hence the two comparisons below.
    EXPECT_NEAR(middle.alphaF(), 0.75, 0.05);
    EXPECT_GT(middle.blueF(), middle.redF());
    EXPECT_GT(middle.redF(), 0.2);
    // The red picture moves 20 left: its right edge is inside at x 79 and gone at x 81.
    EXPECT_GT(image.pixelColor(79, 5).redF(), 0.3);
    // Only red can be seen at y 5: the blue picture, at three quarters of its height, covers y 7.5
    // to 52.5.
    EXPECT_EQ(image.pixelColor(82, 5).redF(), 0);
    // The blue picture reaches past the container's right edge at x 100 but is cut there.
    for (int x = 100; x < 140; x += 5) {
        // Blue is 75 wide around x 70 at this moment and would reach x 107.5, so without the cut
        // the probes at 100 and 105 would find it.
        EXPECT_EQ(image.pixelColor(x, 30).alpha(), 0) << "x " << x;
    }
}

TEST_F(SnapshotTransitionTests, APictureHoldsOnlyWhatTheSubtreePaints)
{
    // A subtree that paints its left half only; its palette has an opaque window colour.
    leaving->setGeometry(0, 0, 50, 60);
    auto* blank = new QWidget(container);
    blank->setGeometry(50, 0, 50, 60);
    auto* holder = new QWidget(container);
    holder->setGeometry(0, 0, 100, 60);
    // Changing a widget's parent hides it, so the swatch has to be shown again below.
    leaving->setParent(holder);
    blank->setParent(holder);
    holder->show();
    leaving->show();
    // This far end equals the place at rest, so the picture neither fades nor moves, and a pixel
    // taken half way shows exactly what was captured.
    transition->remove(holder, {.opacity = 1, .offset = QPointF(0, 0)}, linear);
    holder->hide();
    advanceInSteps(clock, 0.1);
    const QImage image = rendered();
    EXPECT_EQ(image.pixelColor(25, 30), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(75, 30).alpha(), 0) << "no background of the window's in the picture";
    advanceInSteps(clock, 0.12);
    runPendingEvents();
}

TEST_F(SnapshotTransitionTests, WithReducedMotionOrNoAnimationTheSwapIsInstant)
{
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "no animation");
        const ReducedMotion motion(reduce);
        // Undoes the swap of the previous turn, so that both turns start with red shown and blue
        // hidden.
        leaving->show();
        arriving->hide();
        swap(reduce ? std::optional(linear) : std::nullopt);
        // The clock is not advanced here: the swap must already be complete when the calls return.
        EXPECT_FALSE(transition->isRunning());
        EXPECT_EQ(arriving->graphicsEffect(), nullptr);
        EXPECT_EQ(rendered().pixelColor(50, 30), QColor(Qt::blue));
    }
}

TEST_F(SnapshotTransitionTests, AnOwnerCanKeepItMovingUnderReducedMotionScaledAboutItsAnchor)
{
    const ReducedMotion motion(true);
    transition->setFollowsReducedMotion(false);
    // The anchor is a fraction of the frame, so (0.5, 0) is the middle of the top edge, the point
    // that stays still while the picture scales.
    const TarrowSnapshotTransition::Look topCentre{.opacity = 0, .scale = 0.5, .anchor = QPointF(0.5, 0)};
    transition->remove(leaving, topCentre, linear);
    leaving->hide();
    arriving->show();
    transition->insert(arriving, topCentre, linear);
    ASSERT_TRUE(transition->isRunning());

    advanceInSteps(clock, 0.1);
    const QImage image = rendered();
    // Both pictures are three quarters wide about the top centre: x 12.5 … 87.5, y 0 … 45.
    EXPECT_GT(image.pixelColor(50, 2).alphaF(), 0.5) << "the top edge stays in place";
    EXPECT_EQ(image.pixelColor(50, 50).alpha(), 0) << "the bottom edge moved up";
    EXPECT_EQ(image.pixelColor(8, 20).alpha(), 0) << "both sides moved in";
    EXPECT_EQ(image.pixelColor(92, 20).alpha(), 0);
    advanceInSteps(clock, 0.12);
    runPendingEvents();
    EXPECT_FALSE(transition->isRunning());
}

TEST_F(SnapshotTransitionTests, ASubtreeLeavingWhileItArrivesLeavesFromWhereItsPictureIs)
{
    arriving->show();
    transition->insert(arriving, {.opacity = 0}, linear);
    advanceInSteps(clock, 0.15);
    // At 0.15 of 0.2 the picture has reached opacity 0.75. Removal must go on from there, since
    // starting at 1 would make it jump, and it replaces the arriving layer instead of adding a
    // second one.
    transition->remove(arriving, {.opacity = 0}, linear);
    arriving->hide();
    const auto layers = transition->presentedLayers();
    ASSERT_EQ(layers.size(), 1U);
    EXPECT_FALSE(layers[0].arriving);
    EXPECT_NEAR(layers[0].look.opacity, 0.75, 0.05);
    // While a subtree arrives, a graphics effect keeps the real widget unseen behind its picture.
    // It has to be lifted before the leaving picture is taken, or that picture would be empty.
    EXPECT_EQ(arriving->graphicsEffect(), nullptr);
    const QColor picture = rendered().pixelColor(50, 30);
    EXPECT_GT(picture.blueF(), 0.5) << "the picture holds the subtree, not its unseen state";
}

TEST_F(SnapshotTransitionTests, AnArrivingSubtreeIsPicturedWhereTheContainersLayoutPutsIt)
{
    auto* column = new QWidget(container);
    column->setGeometry(0, 0, 100, 54);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* top = new Swatch(Qt::green, column);
    top->setFixedHeight(20);
    layout->addWidget(top);
    column->show();
    auto* columnTransition = new TarrowSnapshotTransition(frameClock, column);
    auto* added = new Swatch(Qt::blue, column);
    added->setFixedHeight(30);
    layout->addWidget(added);
    added->show();
    // No events run between adding the widget and this call, so the frame is right only if the
    // pending layout is applied first. The top swatch is 20 high and the spacing 4, which puts the
    // new one at y 24.
    columnTransition->insert(added, {.opacity = 0}, linear);
    const auto layers = columnTransition->presentedLayers();
    ASSERT_EQ(layers.size(), 1U);
    EXPECT_EQ(layers[0].frame, QRectF(0, 24, 100, 30));
}

class SymbolReplaceEffectTests : public ::testing::Test {
protected:
    ~SymbolReplaceEffectTests() override
    {
        // Ends the effect by hand, so that events it leaves behind run while the clocks still
        // exist.
        owned.reset();
        runPendingEvents();
    }

    ManualClock clock;
    TarrowFrameClock frameClock{clock};
    // Declared before the effect, whose callback writes to it, so the counter exists for the
    // effect's whole life.
    int repaints = 0;
    std::unique_ptr<TarrowSymbolReplaceEffect> owned =
        std::make_unique<TarrowSymbolReplaceEffect>(frameClock, "lock", [this] { ++repaints; });
    TarrowSymbolReplaceEffect& effect = *owned;
};

TEST_F(SymbolReplaceEffectTests, TheOldSymbolGivesWayToTheNewAlongTheAnimation)
{
    using Layer = TarrowSymbolReplaceEffect::Layer;
    EXPECT_EQ(effect.layers(), (std::vector<Layer>{{"lock", 1, 1}}));
    effect.setSymbol("lock.open", TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.16));
    // A layer is a symbol, its opacity and its scale. The new symbol starts unseen at half size,
    // while the old one is still whole.
    EXPECT_EQ(effect.layers(), (std::vector<Layer>{{"lock", 1, 1}, {"lock.open", 0, 0.5}}));

    advanceInSteps(clock, 0.08);
    auto layers = effect.layers();
    ASSERT_EQ(layers.size(), 2U);
    // Ease-out: well past half way at half the time.
    EXPECT_GT(layers[1].opacity, 0.6);
    EXPECT_LT(layers[1].opacity, 0.9);
    EXPECT_NEAR(layers[0].opacity + layers[1].opacity, 1, 1e-9);
    // Opacity and scale share one progress: at an opacity of 0.7 the new symbol's scale is 0.5 +
    // 0.35 = 0.85.
    EXPECT_NEAR(layers[1].scale, 0.5 + 0.5 * layers[1].opacity, 1e-9);

    advanceInSteps(clock, 0.1);
    EXPECT_FALSE(effect.isReplacing());
    EXPECT_EQ(effect.layers(), (std::vector<Layer>{{"lock.open", 1, 1}}));
    EXPECT_FALSE(frameClock.isTicking());
    // The callback has to run as the animation goes on, not just at its start and end, or the
    // widget would not show the steps.
    EXPECT_GT(repaints, 5);
}

TEST_F(SymbolReplaceEffectTests, TheOldSymbolKeepsTheColourItWasDrawnInAsTheNewOneTakesTheNewColour)
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    const auto paintIn = [&](const QColor& color) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        effect.paint(painter, QRectF(0, 0, 24, 24), color, 2);
    };
    effect.setSymbol("stop.fill", std::nullopt);
    // The effect learns a colour only from being painted, so without this call there would be no
    // red for the old symbol to keep.
    paintIn(Qt::red);
    effect.setSymbol("record.fill", TarrowAnimation::curve(TarrowAnimation::Curve::Easing::linear, 0.2));
    advanceInSteps(clock, 0.1);
    // Two discs (names without a drawing of ours) over each other, half each.
    paintIn(Qt::blue);
    const QColor middle = image.pixelColor(12, 12);
    EXPECT_GT(middle.redF(), 0.2);
    EXPECT_GT(middle.blueF(), 0.2);
    advanceInSteps(clock, 0.12);
    paintIn(Qt::blue);
    // Pure blue: once the replacement is over, nothing of the old symbol or its colour may be
    // left.
    EXPECT_EQ(image.pixelColor(12, 12), QColor(Qt::blue));
}

TEST_F(SymbolReplaceEffectTests, ReducedMotionNoAnimationAndTheSameNameReplaceNothingGradually)
{
    const auto easeOut = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.16);
    // Setting the symbol already shown is no change, so it starts no animation and asks for no
    // repaint.
    effect.setSymbol("lock", easeOut);
    EXPECT_FALSE(effect.isReplacing());
    EXPECT_EQ(repaints, 0);

    effect.setSymbol("doc.on.doc", std::nullopt);
    EXPECT_FALSE(effect.isReplacing());
    {
        // Limited to this block, so that the replacement further down is animated again.
        const ReducedMotion motion(true);
        effect.setSymbol("checkmark", easeOut);
        EXPECT_FALSE(effect.isReplacing());
        EXPECT_EQ(effect.symbol(), "checkmark");
    }
    // One repaint for each instant change, "doc.on.doc" and "checkmark".
    EXPECT_EQ(repaints, 2);

    // A change during a replacement starts from what is drawn now.
    effect.setSymbol("lock", easeOut);
    advanceInSteps(clock, 0.05);
    effect.setSymbol("lock.open", easeOut);
    // "lock" was still on its way in and now takes the place of the outgoing symbol; "checkmark",
    // which it was replacing, is no longer the first layer.
    EXPECT_EQ(effect.layers().front().symbol, "lock");
    EXPECT_EQ(effect.layers().back().symbol, "lock.open");
}

} // namespace
