/*
 * Runs a Tarrow with real hosted widgets through its compact and expanded states and checks what
 * its view measures, paints and hands to the window. The fixture builds the content, gives it to
 * the controller and keeps plain pointers to the probes inside it. A test then opens or converts
 * the panel, advances the test clock and reads the presented frames, which move with the
 * animation, or the model's values, which hold the target. Several tests compare the frames with a
 * spring computed here, and others count paint events to bound the repainted area.
 */
#include "../TarrowSurface/TarrowTestHarness.h"

#include "TarrowSurface/TarrowHostedContext.h"
#include "TarrowSurface/TarrowView.h"
#include "PaintCounter.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "TarrowAnimation/TarrowMotionPreference.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace {

// A hosted view of a fixed, changeable size.
class ProbeWidget final : public QWidget {
public:
    explicit ProbeWidget(QSize size, QWidget* parent = nullptr) : QWidget(parent), size_(size) {}
    QSize sizeHint() const override { return size_; }
    void setHint(QSize size)
    {
        size_ = size;
        // Tells the parent layout that the hint has changed; without it the layout would go on
        // using the size it already knows.
        updateGeometry();
    }

private:
    QSize size_;
};

// Records the widths a widget's resize events bring.
class ResizeRecorder final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            widths.push_back(static_cast<QResizeEvent*>(event)->size().width());
        }
        // Returning false lets the event go on to the widget, so recording does not alter its
        // behaviour.
        return false;
    }
    // Widths in order of arrival, repeats included, so a passing wrong width stays visible after
    // later resizes.
    std::vector<int> widths;
};

} // namespace

class TarrowViewTest : public TarrowTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp and the first controller, because view() relies on the
        // window's rootView being a real TarrowView.
        windows.buildsRootViews = true;
        TarrowTest::SetUp();
        makeWithContent(Options{});
    }

    void makeWithContent(Options options, bool withAccessory = false)
    {
        // The old controller goes first and its queued work is run, so nothing from it mixes with
        // the new content. Pointers to the earlier probes must not be used from here on.
        tarrow.reset();
        runPending();
        auto expanded = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(expanded.get());
        // Without margins or spacing the two 300 by 40 probes stack to exactly 300 by 80, the size
        // the expected chrome sizes build on.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        first = new ProbeWidget(QSize(300, 40), expanded.get());
        second = new ProbeWidget(QSize(300, 40), expanded.get());
        layout->addWidget(first);
        layout->addWidget(second);
        // The plain pointers are taken before the moves below, which leave the unique_ptrs empty.
        expandedRoot = expanded.get();
        auto leading = std::make_unique<ProbeWidget>(QSize(24, 16));
        leadingProbe = leading.get();
        Tarrow::Content content;
        content.expanded = std::move(expanded);
        content.compactLeading = std::move(leading);
        auto trailing = std::make_unique<ProbeWidget>(QSize(40, 16));
        trailingProbe = trailing.get();
        content.compactTrailing = std::move(trailing);
        // accessoryProbe is written just in this branch, so it may be used only after a call with
        // withAccessory true.
        if (withAccessory) {
            content.attachedAccessory = std::make_unique<ProbeWidget>(QSize(492, 60));
            accessoryProbe = content.attachedAccessory.get();
        }
        // The lambda reads the fixture's date each time it is called, so the controller sees later
        // changes to it.
        Tarrow::Environment environment{clock, *frameClock, screens, windows, &haptics, [this] { return Date{date}; }};
        TarrowAttachedAccessoryStyle accessoryStyle{6, 15, TarrowEdgeInsets{8, 8, 10, 10},
                                                    TarrowAttachedAccessoryMotion::standard()};
        tarrow = std::make_unique<Tarrow>(environment, options.hoverBehavior, TarrowStyle::standard(), options.dimming,
                                          accessoryStyle, std::move(content));
    }

    // Looks the view up on each call, so it follows to the newest window after makeWithContent.
    // The cast is unchecked: a window with a TarrowView as its rootView must exist.
    TarrowView& view() { return *static_cast<TarrowView*>(lastWindow().rootView.data()); }

    // These pointers do not own the widgets, which belong to the content given to the controller;
    // resetting tarrow makes them stale.
    QWidget* expandedRoot = nullptr;
    ProbeWidget* first = nullptr;
    ProbeWidget* second = nullptr;
    ProbeWidget* leadingProbe = nullptr;
    ProbeWidget* trailingProbe = nullptr;
    QWidget* accessoryProbe = nullptr;
};

TEST_F(TarrowViewTest, HostedViewsReceiveTheInsetsAndTheCompactActivityAction)
{
    EXPECT_EQ(TarrowHostedContext::contentInsets(first), TarrowContentInsets::zero()) << "outside a surface";
    // The action must be callable on a view outside a surface too, so that hosted code need not
    // test for one first.
    TarrowHostedContext::compactActivity(first)();

    make(Options{});
    makeWithContent(Options{.dimming = TarrowCompactIdleDimming::standard()});
    open(TarrowState::expanded);
    EXPECT_EQ(TarrowHostedContext::contentInsets(first), (TarrowContentInsets{20, 12, 0, 0}));
    start(tarrow->compact(std::nullopt));
    advance(1.0);
    EXPECT_EQ(TarrowHostedContext::contentInsets(first), TarrowContentInsets::zero()) << "zero while compact";

    // The idle time dims the compact content to 0.55, which gives the activity call below
    // something to undo.
    advance(10.0);
    ASSERT_DOUBLE_EQ(tarrow->compactContentOpacity(), 0.55);
    TarrowHostedContext::compactActivity(leadingProbe)();
    // No time is advanced after the call, so the full opacity has to be back at once rather than
    // through a fade.
    EXPECT_DOUBLE_EQ(tarrow->compactContentOpacity(), 1.0);
}

TEST_F(TarrowViewTest, ACopyOfTheCompactActivityActionDoesNothingOnceTheControllerIsGone)
{
    makeWithContent(Options{.dimming = TarrowCompactIdleDimming::standard()});
    open(TarrowState::compact);
    // Held by value, so this copy outlives both the widget it was read from and the controller.
    const TarrowCompactActivityAction action = TarrowHostedContext::compactActivity(leadingProbe);
    leadingProbe = nullptr;
    tarrow.reset();
    // Runs what the teardown has queued, so the call below meets a controller that is completely
    // gone.
    runPending();
    // Under the address sanitizer a call into the freed controller stops the test here.
    action();
}

TEST_F(TarrowViewTest, AmbientColoursCombineInViewOrderAndReachThePaintedBackdrop)
{
    open(TarrowState::expanded);
    auto& context = view().hostedContext();
    TarrowHostedContext::setAmbientColor(first, QColor(Qt::red));
    TarrowHostedContext::setAmbientColor(second, QColor(Qt::blue));
    EXPECT_EQ(context.ambientColor(), QColor(Qt::blue)) << "the last colour in view order wins";
    TarrowHostedContext::setAmbientColor(second, std::nullopt);
    EXPECT_EQ(context.ambientColor(), QColor(Qt::red)) << "withdrawing clears only its own";
    // Gives the gradient time to fade in before its pixels are read.
    advance(0.4);

    const QRectF chrome = view().presentedChromeFrame();
    const QImage image = view().grab(chrome.toAlignedRect()).toImage();
    // Row 3 lies just under the chrome's top edge, and the middle column keeps clear of the
    // rounded corners.
    const QColor top = image.pixelColor(image.width() / 2, 3);
    EXPECT_GT(top.red(), 40) << "the red gradient over the black backdrop";
    EXPECT_LT(top.blue(), 10);

    // Deleting the widget directly also takes it out of its parent and layout; the pointer is
    // cleared so that nothing uses it afterwards.
    delete first;
    first = nullptr;
    EXPECT_EQ(context.ambientColor(), std::nullopt) << "a view that goes away takes its colour with it";
}

TEST_F(TarrowViewTest, SizeChangesOfHostedViewsReachTheSurface)
{
    open(TarrowState::expanded);
    const QSizeF before = view().model().trackedExpandedSize();
    // The insets add 16 to the width and 8 to the height: 300 + 16 = 316 and 80 + 8 = 88.
    EXPECT_EQ(before, QSizeF(316, 88)) << "content 300 × 80 with the style's insets";
    first->setHint(QSize(300, 140));
    runPending();
    // The first probe grows from 40 to 140, so the height becomes 140 + 40 + 8 = 188. The model
    // has it at once, while the chrome still has to move there.
    EXPECT_EQ(view().model().trackedExpandedSize(), QSizeF(316, 188));
    EXPECT_TRUE(tarrow->isLayoutGraceActive());
    // The window draws and takes the pointer inside the chrome's rounded outline, as it moves.
    const auto expectRegionsOnTheChrome = [&] {
        const QRectF chrome = view().presentedChromeFrame();
        const QRect bounds = lastWindow().drawnRegion.boundingRect();
        EXPECT_NEAR(bounds.top(), chrome.top(), 1);
        // QRect::bottom() is the last row inside the rectangle, one less than the edge a QRectF
        // gives, hence the + 1 here and for the right side.
        EXPECT_NEAR(bounds.bottom() + 1, chrome.bottom(), 1);
        EXPECT_NEAR(bounds.left(), chrome.left(), 1);
        EXPECT_NEAR(bounds.right() + 1, chrome.right(), 1);
        // This point is within the bounding box but outside the corner's curve, so a plain
        // rectangular region would fail here.
        EXPECT_FALSE(lastWindow().drawnRegion.contains(chrome.bottomLeft().toPoint() + QPoint(1, -2)))
            << "the rounded corner is drawn";
        EXPECT_EQ(lastWindow().interactiveRegion, lastWindow().drawnRegion);
    };
    // The regions are checked once while the spring is moving and once after it has settled, since
    // a region set just at the end would clip the frames between.
    advance(0.1);
    expectRegionsOnTheChrome();
    advance(1.0);
    EXPECT_DOUBLE_EQ(view().presentedChromeFrame().height(), 188);
    expectRegionsOnTheChrome();
}

TEST_F(TarrowViewTest, CompactSlotsAreMeasuredAndPlacedBesideTheGap)
{
    open(TarrowState::compact);
    // Each slot is its probe's width plus 8: 24 + 8 = 32 and 40 + 8 = 48.
    EXPECT_DOUBLE_EQ(view().model().compactLeadingWidth(), 32);
    EXPECT_DOUBLE_EQ(view().model().compactTrailingWidth(), 48);
    const QRectF chrome = view().presentedChromeFrame();
    // Floating on a screen without a notch: r = 12, 12 + 32 + 8 + 48 + 12.
    EXPECT_DOUBLE_EQ(chrome.width(), 112);
    EXPECT_TRUE(leadingProbe->isVisible());
    // The leading slot's extra 8 points lie on its outer side, so the probe starts 12 + 8 = 20
    // points in from the chrome's left edge.
    EXPECT_EQ(leadingProbe->geometry().left(), qRound(chrome.left()) + 12 + 8);
}

TEST_F(TarrowViewTest, HiddenExpandedContentIsSizedOnlyAtTheWidthItIsShownAt)
{
    open(TarrowState::compact);
    // A view joins the expanded content while the panel is compact, as a finished result takes
    // the place of its streaming view: it is measured when the panel opens on it, not when the
    // compact slots leave.
    auto* late = new ProbeWidget(QSize(300, 40));
    ResizeRecorder resizes;
    // Installed before the widget joins the layout, so that its first resize is recorded too.
    late->installEventFilter(&resizes);
    // The layout gives the widget to expandedRoot as its parent, which then owns it.
    expandedRoot->layout()->addWidget(late);
    runPending();
    start(tarrow->expand(std::nullopt));
    advance(1.5);
    ASSERT_TRUE(late->isVisible());
    // The loop below would pass without checking anything if no resize had been recorded.
    ASSERT_FALSE(resizes.widths.empty());
    // A layout pass at some narrower width on the way would leave a width here that differs from
    // the final one.
    for (const int width : resizes.widths) {
        EXPECT_EQ(width, late->width());
    }
}

TEST_F(TarrowViewTest, AWindowActivatedWhileTheContentEntersFocusesItsFirstControlOnceItShows)
{
    // A click on the panel while it drops activates its window with the entering content
    // hidden, painted from a snapshot: nothing in it can take the focus yet.
    first->setFocusPolicy(Qt::StrongFocus);
    // A plain QWidget takes no focus by default. Making both probes focusable means the panel has
    // to pick the first rather than the sole candidate.
    second->setFocusPolicy(Qt::StrongFocus);
    start(tarrow->expand(std::nullopt));
    // Short enough that the opening is still running, which the visibility check below confirms.
    advance(0.05);
    QWidget* window = view().window();
    window->activateWindow();
    runPending();
    ASSERT_TRUE(window->isActiveWindow());
    ASSERT_FALSE(first->isVisible());
    // The focus must be empty here, or the last check would not show that it was given once the
    // content appeared.
    EXPECT_EQ(QApplication::focusWidget(), nullptr);

    advance(1.5);
    ASSERT_TRUE(first->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), first);
}

TEST_F(TarrowViewTest, AnIdlePanelPaintsNothingAndAChangeRepaintsOnlyTheChrome)
{
    open(TarrowState::compact);
    PaintCounter counter;
    view().installEventFilter(&counter);
    advance(2.0);
    // Nothing has been counted so far, so the area checked below comes from the expansion alone.
    EXPECT_EQ(counter.paints, 0);

    start(tarrow->expand(std::nullopt));
    advance(0.8);
    EXPECT_GT(counter.paints, 0);
    // The chrome's antialiased edge and the spring's overshoot reach a few pixels past where it
    // settles; the content entering it is clipped to it, blurred or not.
    const QRect reach = view().presentedChromeFrame().adjusted(-4, -4, 4, 4).toAlignedRect();
    EXPECT_TRUE(reach.contains(counter.area))
        << "painted area " << counter.area.width() << "×" << counter.area.height();
    view().removeEventFilter(&counter);
}

TEST_F(TarrowViewTest, AChromeFollowingItsContentRepaintsOnlyItsMovingBottom)
{
    // Content that grows or shrinks moves only the chrome's bottom edge: over a backdrop of one
    // colour, the frames of the spring repaint the band from the bottom corners down, not the
    // content above them. Glass, shaded over the whole height, repaints everything.
    for (const bool glass : {false, true}) {
        SCOPED_TRACE(glass ? "glass" : "solid");
        makeWithContent(Options{});
        if (glass) {
            tarrow->setBackdrop(TarrowBackdrop{TarrowBackdrop::LiquidGlass{std::nullopt, 0, 1, std::nullopt}});
        }
        open(TarrowState::expanded);
        // The chrome first settles at 200 + 40 + 8 = 248 points, tall enough to tell its bottom
        // band from the rest.
        first->setHint(QSize(300, 200));
        runPending();
        advance(1.0);
        // The chrome grows from 248 to 348 and then shrinks back, so both directions are covered.
        for (const int height : {300, 200}) {
            const QRectF before = view().presentedChromeFrame();
            first->setHint(QSize(300, height));
            runPending();
            // Installed after the new size has been taken in, so that it counts the frames of the
            // spring.
            PaintCounter counter;
            view().installEventFilter(&counter);
            advance(1.0);
            view().removeEventFilter(&counter);
            const QRectF after = view().presentedChromeFrame();
            ASSERT_NE(after.height(), before.height());
            EXPECT_GT(counter.paints, 2);
            // The shorter chrome is 248 points in both directions, so the solid backdrop may be
            // repainted only from more than 124 points below the top.
            const double shorter = std::min(before.height(), after.height());
            if (glass) {
                EXPECT_LE(counter.area.top(), before.top());
            } else {
                EXPECT_GT(counter.area.top(), before.top() + shorter / 2) << "painted from " << counter.area.top();
                // The painted area must reach the lower of the two bottoms: when the chrome
                // shrinks, the strip it leaves has to be cleared as well.
                EXPECT_GE(counter.area.bottom() + 1, std::max(before.bottom(), after.bottom()));
            }
        }
    }
}

TEST_F(TarrowViewTest, ContentThatFillsItsBackgroundIsPaintedWhereTheGrowingChromeUncoversIt)
{
    // The content takes its new height at once and the chrome's outline uncovers it as it grows.
    // A view that fills its own background is opaque to Qt, and what the window shows there
    // must be that view, not what lay outside the outline before.
    QPalette palette = first->palette();
    // QPalette::Window is the colour that autoFillBackground fills with.
    palette.setColor(QPalette::Window, Qt::red);
    first->setPalette(palette);
    first->setAutoFillBackground(true);
    open(TarrowState::expanded);
    for (const int height : {200, 300}) {
        SCOPED_TRACE(height);
        first->setHint(QSize(300, height));
        runPending();
        advance(1.0);
        runPending();

        QWidget* window = view().window();
        // Reads back what the screen shows. QWidget::grab would render the widgets afresh and so
        // hide a part that was never repainted.
        const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
        const QRect filled(first->mapTo(window, QPoint(0, 0)), first->size());
        // The chrome must already uncover the whole probe, or rows still outside the outline would
        // count as wrong.
        ASSERT_TRUE(view().presentedChromeFrame().contains(filled));
        int wrongRows = 0;
        for (int y = filled.top(); y <= filled.bottom(); ++y) {
            wrongRows += shown.pixelColor(filled.center().x(), y) != QColor(Qt::red);
        }
        EXPECT_EQ(wrongRows, 0) << "of " << filled.height() << " rows from " << filled.top();
    }
}

TEST_F(TarrowViewTest, AnAnimatedCompactViewRepaintsOnlyItsOwnSquare)
{
    // A compact view that redraws a 16-point square of itself each frame (a loading glyph) costs
    // that square, not the compact slot's faded container or the chrome around it, also while
    // the idle dimming fades the compact content.
    makeWithContent(Options{.dimming = TarrowCompactIdleDimming::standard()});
    open(TarrowState::compact);
    for (const bool dimmed : {false, true}) {
        SCOPED_TRACE(dimmed ? "dimmed" : "not dimmed");
        // One second keeps the content at full opacity; 11 more without activity pass the idle
        // delay and let the fade finish.
        advance(dimmed ? 11.0 : 1.0);
        // Makes sure that each pass really runs in the state it is named after.
        ASSERT_EQ(tarrow->compactContentOpacity() < 1, dimmed);
        PaintCounter viewCounter;
        view().installEventFilter(&viewCounter);
        // The square covers 16 of the probe's 40 columns, so a repaint of the whole probe would
        // already be too wide.
        const QRect square(12, 0, 16, 16);
        for (int frame = 0; frame < 3; ++frame) {
            trailingProbe->update(square);
            // update() merely schedules a paint, and calls made before it is delivered are merged.
            // Running the queue each time gives every frame its own paint.
            runPending();
        }
        EXPECT_GT(viewCounter.paints, 0);
        const QRect inView(trailingProbe->mapTo(&view(), square.topLeft()), square.size());
        // One pixel of slack on each side allows for rounding, while a repaint of the slot or the
        // chrome would go well past it.
        EXPECT_TRUE(inView.adjusted(-1, -1, 1, 1).contains(viewCounter.area))
            << "painted area " << viewCounter.area.x() << "," << viewCounter.area.y() << " " << viewCounter.area.width()
            << "×" << viewCounter.area.height();
        view().removeEventFilter(&viewCounter);
    }
}

TEST_F(TarrowViewTest, TheAccessoryCardHangsBelowTheExpandedChromeAndTakesThePointer)
{
    makeWithContent(Options{}, true);
    open(TarrowState::expanded);
    advance(0.5);
    const QRectF chrome = view().presentedChromeFrame();
    ASSERT_TRUE(view().presentedAccessoryFrame());
    const QRectF card = *view().presentedAccessoryFrame();
    // The card's frame starts right at the chrome, so the 6-point gap counts as part of the card's
    // height.
    EXPECT_DOUBLE_EQ(card.top(), chrome.bottom());
    // The accessory's 492 points plus insets of 10 on both sides.
    EXPECT_DOUBLE_EQ(card.width(), 512);
    EXPECT_DOUBLE_EQ(card.height(), 6 + 8 + 60 + 8);
    EXPECT_DOUBLE_EQ(card.center().x(), chrome.center().x());
    EXPECT_EQ(lastWindow().interactiveRegion.boundingRect(), chrome.toAlignedRect().united(card.toAlignedRect()));
    // Three points down is the middle of the 6-point gap, clear of both the chrome and the drawn
    // card.
    const QPoint gap(qRound(card.center().x()), qRound(card.top()) + 3);
    EXPECT_TRUE(lastWindow().interactiveRegion.contains(gap)) << "the pointer crosses from chrome to card";
    EXPECT_FALSE(lastWindow().drawnRegion.contains(gap)) << "the gap is clear";
    const QPoint cardCorner = card.bottomLeft().toPoint() + QPoint(1, -2);
    EXPECT_FALSE(lastWindow().interactiveRegion.contains(cardCorner)) << "the card's rounded corner";
    EXPECT_TRUE(lastWindow().drawnRegion.contains(card.center().toPoint()));
    EXPECT_EQ(TarrowHostedContext::of(accessoryProbe), nullptr) << "the card is not part of the chrome";
    EXPECT_NE(TarrowHostedContext::of(first), nullptr);

    start(tarrow->compact(std::nullopt));
    advance(1.0);
    EXPECT_FALSE(view().presentedAccessoryFrame());
    // With the card gone there is no gap left to bridge, so the pointer region is the drawn region
    // again.
    EXPECT_EQ(lastWindow().interactiveRegion, lastWindow().drawnRegion);
    EXPECT_EQ(lastWindow().drawnRegion.boundingRect(), view().presentedChromeFrame().toAlignedRect());
}

// A damped spring of the given response and damping fraction from `from` to `to`, at time t,
// written out from the spring's equation of motion (released at rest).
static double springPosition(double from, double to, double response, double damping, double t)
{
    // A response of 0.4 s gives about 15.7 radians per second; with damping 0.85 the decay is
    // about 13.4 and the damped frequency about 8.3.
    const double omega = 2 * M_PI / response;
    const double decay = damping * omega;
    // Holds for damping below 1 only: at 1 the frequency becomes 0 and the division below fails,
    // and above 1 the root is not real.
    const double dampedOmega = omega * std::sqrt(1 - damping * damping);
    const double envelope = std::exp(-decay * t);
    // At t = 0 the bracket is 1, which gives from. The sine term cancels the envelope's slope
    // there, so the motion starts at rest.
    return to + (from - to) * envelope * (std::cos(dampedOmega * t) + decay / dampedOmega * std::sin(dampedOmega * t));
}

TEST_F(TarrowViewTest, TheChromeMovesOnTheConversionSpringAlsoWithReducedMotion)
{
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduced motion" : "full motion");
        // The preference is shared by the whole process, so it is set before the controller is
        // built and put back at the end of the test.
        TarrowMotionPreference::shared().setReduceMotion(reduceMotion);
        makeWithContent(Options{});
        // Reads the current configuration and changes one field, so the other transition settings
        // stay as they are.
        auto configuration = tarrow->transitionConfiguration();
        configuration.skipIntermediateHides = true;
        tarrow->setTransitionConfiguration(configuration);
        open(TarrowState::compact);
        const double from = view().presentedChromeFrame().width();

        start(tarrow->expand(std::nullopt));
        runPending();
        const Clock::Instant started = clock.now();
        // The model already holds the final width, while the presented frame still starts from the
        // old one.
        const double to = view().model().chromeFrame().width();
        ASSERT_NE(from, to);
        for (int frame = 0; frame < 20; ++frame) {
            // Steps exactly to the next frame time, so each sample is compared at the moment its
            // frame was computed for.
            clock.advance(TarrowFrameClock::nextFrameTime(clock.now()) - clock.now());
            runPending();
            const double t = std::chrono::duration<double>(clock.now() - started).count();
            EXPECT_NEAR(view().presentedChromeFrame().width(), springPosition(from, to, 0.4, 0.85, t), 0.5)
                << "t = " << t;
        }
        // Lets the spring settle before the next pass replaces the controller.
        advance(1.0);
    }
    TarrowMotionPreference::shared().setReduceMotion(false);
}

TEST_F(TarrowViewTest, AnOpeningGrowsTheChromeOutOfTheHiddenStripOnTheSpring)
{
    for (const TarrowState target : {TarrowState::compact, TarrowState::expanded}) {
        SCOPED_TRACE(describe(target));
        makeWithContent(Options{});
        start(target == TarrowState::expanded ? tarrow->expand(std::nullopt) : tarrow->compact(std::nullopt));
        runPending();
        // The state changes at once, before the chrome has grown, so the strip measured next
        // belongs to the first moment of the opening.
        ASSERT_EQ(tarrow->state(), target);
        ASSERT_TRUE(view().isVisible());

        // Floating on a screen without a notch: the empty pill, 2r + 8 by the strip's height.
        const QRectF strip = view().presentedChromeFrame();
        // With r = 12 the strip is 2 × 12 + 8 = 32 points wide and 24 high.
        EXPECT_EQ(strip.size(), QSizeF(2 * 12 + 8, 24)) << "the window is shown with the hidden chrome";
        // The test screen is 1512 points wide, so the strip is centred at 756.
        EXPECT_DOUBLE_EQ(strip.center().x(), 1512 / 2.0);
        const QRectF to = view().model().chromeFrame();
        const Clock::Instant started = clock.now();
        for (int frame = 0; frame < 20; ++frame) {
            clock.advance(TarrowFrameClock::nextFrameTime(clock.now()) - clock.now());
            runPending();
            const double t = std::chrono::duration<double>(clock.now() - started).count();
            EXPECT_NEAR(view().presentedChromeFrame().width(), springPosition(strip.width(), to.width(), 0.4, 0.85, t),
                        0.5)
                << "t = " << t;
            // Height and width have to follow the same spring with the same start, or the chrome
            // would change its proportions along the way.
            EXPECT_NEAR(view().presentedChromeFrame().height(),
                        springPosition(strip.height(), to.height(), 0.4, 0.85, t), 0.5)
                << "t = " << t;
        }
        advance(1.0);
        // An exact comparison: the animation must end on the target itself, not merely close to
        // it.
        EXPECT_EQ(view().presentedChromeFrame(), to);
    }
}

TEST_F(TarrowViewTest, TheAmbientColourLeavesWithTheExpandedContentAndComesBackWithIt)
{
    open(TarrowState::expanded);
    TarrowHostedContext::setAmbientColor(first, QColor(Qt::red));
    advance(0.4);
    ASSERT_DOUBLE_EQ(view().presentedAmbientOpacity(), 1.0);

    start(tarrow->compact(std::nullopt));
    advance(1.5);
    ASSERT_EQ(tarrow->state(), TarrowState::compact);
    EXPECT_DOUBLE_EQ(view().presentedAmbientOpacity(), 0.0);
    const QRect pill = view().presentedChromeFrame().toAlignedRect();
    const QImage image = view().grab(pill).toImage();
    int reddest = 0;
    for (int x = 0; x < image.width(); ++x) {
        // Takes the reddest pixel of the whole middle row, so a tint at just one end of the pill
        // is found too.
        reddest = std::max(reddest, image.pixelColor(x, image.height() / 2).red());
    }
    EXPECT_LT(reddest, 10) << "the compact pill shows the black backdrop, untinted";

    start(tarrow->expand(std::nullopt));
    advance(1.5);
    // The colour is not set again after the first time, so it must have been kept while the panel
    // was compact.
    EXPECT_DOUBLE_EQ(view().presentedAmbientOpacity(), 1.0) << "the content still asks for its colour";
}

TEST_F(TarrowViewTest, TheExpandedBackgroundIsTheOneOpaqueColourPaintedBehindTheContent)
{
    open(TarrowState::expanded);
    auto& context = view().hostedContext();
    const struct {
        const char* name;
        TarrowBackdrop backdrop;
        // The colour hosted views are told they lie on, or nullopt when no single opaque colour
        // describes the backdrop.
        std::optional<QColor> published;
    } cases[] = {
        {"solid black", TarrowBackdrop{TarrowBackdrop::Solid{QColor(0, 0, 0)}}, QColor(0, 0, 0)},
        {"solid white", TarrowBackdrop{TarrowBackdrop::Solid{QColor(255, 255, 255)}}, QColor(255, 255, 255)},
        {"solid, see-through", TarrowBackdrop{TarrowBackdrop::Solid{QColor(20, 20, 20, 200)}}, std::nullopt},
        {"translucent material", TarrowBackdrop{TarrowBackdrop::Vibrancy{.darkenOpacity = 0.5}}, std::nullopt},
        {"glass", TarrowBackdrop{TarrowBackdrop::LiquidGlass{std::nullopt, 0, 1, std::nullopt}}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        tarrow->setBackdrop(testCase.backdrop);
        runPending();
        EXPECT_EQ(context.expandedBackground(), testCase.published) << testCase.name;
        if (testCase.published) {
            const QRect content(first->mapTo(&view(), QPoint(0, 0)), first->size());
            const QImage image = view().grab(content).toImage();
            // The probe paints nothing of its own, so the pixel at its centre is the backdrop
            // behind it.
            EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), *testCase.published)
                << testCase.name << ": the colour painted under the content";
        }
    }

    tarrow->setBackdrop(TarrowBackdrop{TarrowBackdrop::Solid{QColor(0, 0, 0)}});
    runPending();
    TarrowHostedContext::setAmbientColor(first, QColor(Qt::red));
    // No time has passed since the colour was set: the background is withdrawn at once, before the
    // gradient is visible.
    EXPECT_EQ(context.expandedBackground(), std::nullopt) << "an ambient gradient lies over the backdrop";
    TarrowHostedContext::setAmbientColor(first, std::nullopt);
    // The way back is slower. The colour is already withdrawn, but the background returns after
    // the gradient has faded.
    advance(0.4);
    EXPECT_EQ(context.expandedBackground(), QColor(0, 0, 0)) << "once the gradient has faded out";
}

TEST_F(TarrowViewTest, TheFeedbackPlayShowsOnlyInsideTheChrome)
{
    for (const TarrowState state : {TarrowState::compact, TarrowState::expanded}) {
        SCOPED_TRACE(describe(state));
        makeWithContent(Options{});
        open(state);
        tarrow->playFeedback(TarrowFeedback::shimmer, Qt::white, 1.1, false);
        // Half of the 1.1 second play, when the shimmer is at its brightest and its centre is in
        // the middle of the chrome.
        advance(0.55);

        // Three points past each edge of the chrome, and three points inside the top edge.
        const QRectF chrome = view().presentedChromeFrame();
        const QImage image = view().grab().toImage();
        const QPointF middle = chrome.center();
        for (const QPointF outside :
             {QPointF(middle.x(), chrome.top() - 3), QPointF(middle.x(), chrome.bottom() + 3),
              QPointF(chrome.left() - 3, middle.y()), QPointF(chrome.right() + 3, middle.y())}) {
            // The grabbed view is transparent around the chrome, so a glow spilling over an edge
            // would show up as alpha.
            EXPECT_EQ(image.pixelColor(outside.toPoint()).alpha(), 0) << "at " << outside.x() << ", " << outside.y();
        }
        // Sampled one point below the top edge, where the white play has to stand out against the
        // dark backdrop.
        EXPECT_GT(image.pixelColor(QPoint(qRound(middle.x()), qRound(chrome.top()) + 1)).lightness(), 100)
            << "the play brightens the chrome's edge";
    }
}
