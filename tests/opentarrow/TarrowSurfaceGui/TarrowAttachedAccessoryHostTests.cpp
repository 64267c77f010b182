/*
 * Checks how an accessory shelf under the chrome is asked for, laid out, faded and given back. The
 * first test feeds small widget trees to presentationRequest; the fixture tests put a real host in
 * a parent widget on a manual clock, so advance decides how far an animation has come. Changes
 * enter through setInputs or the wrapper's setIsPresented, and results are read from the host's
 * size hint, opacity and blur, the reported frames and rendered pixels.
 */
#include "TarrowSurface/TarrowAttachedAccessoryContent.h"
#include "TarrowSurface/TarrowAttachedAccessoryHost.h"

#include "ManualTime.h"
#include "fake/ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Content of a fixed size that paints itself in one colour.
class FixedContent final : public QWidget {
public:
    explicit FixedContent(QSize size, QWidget* parent = nullptr) : QWidget(parent), size_(size) {}
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 200, 0)); }

private:
    QSize size_;
};

// With no wrapper the answer is nullopt, which differs from a wrapper that says false. The trees
// are never shown, so a check on visibility would skip every wrapper; what drops the one in the
// last case has to be its explicit hide().
TEST(TarrowAttachedAccessoryContent, TheLastWrapperInTheTreeDecides)
{
    struct Case {
        std::string name;
        std::function<QWidget*()> make;
        std::optional<bool> expected;
    };
    const auto wrapper = [](bool presented, QWidget* parent) {
        return new TarrowAttachedAccessoryContent(presented, new QWidget, parent);
    };
    const std::vector<Case> cases{
        {"no wrapper", [] { return new QWidget; }, std::nullopt},
        {"one wrapper", [&] { return wrapper(false, nullptr); }, false},
        {"siblings, declining last",
         [&] {
             auto* root = new QWidget;
             wrapper(true, root);
             wrapper(false, root);
             return root;
         },
         false},
        {"siblings, asking last",
         [&] {
             auto* root = new QWidget;
             wrapper(false, root);
             wrapper(true, root);
             return root;
         },
         true},
        {"nested: the inner one comes later",
         [&] {
             auto* outer = wrapper(true, nullptr);
             wrapper(false, outer->content());
             return static_cast<QWidget*>(outer);
         },
         false},
        {"a hidden wrapper does not count",
         [&] {
             auto* root = new QWidget;
             wrapper(true, root);
             wrapper(false, root)->hide();
             return root;
         },
         true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::unique_ptr<QWidget> content(testCase.make());
        EXPECT_EQ(TarrowAttachedAccessoryContent::presentationRequest(content.get()), testCase.expected);
    }
}

// The application's shelf in a host laid out in a panel-like parent, on the manual clock.
class TarrowAttachedAccessoryHostTest : public testing::Test {
protected:
    static constexpr int contentHeight = 60;
    // Gap, top inset, content and bottom inset: 6 + 8 + 60 + 8 = 82.
    static constexpr int frameHeight = 6 + 8 + contentHeight + 8;

    void SetUp() override
    {
        // content owns the shelf and wrapper only watches it; the host gets a plain pointer, so it
        // has to hand the widget back instead of deleting it.
        auto* shelf = new TarrowAttachedAccessoryContent(true, new FixedContent(QSize(492, contentHeight)));
        wrapper = shelf;
        content.reset(shelf);
        parent.resize(800, 300);
        auto* layout = new QVBoxLayout(&parent);
        layout->setContentsMargins(0, 0, 0, 0);
        // Keeps the layout from imposing a minimum size on the parent, which stays 800 by 300
        // whatever the host asks for.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        host = new TarrowAttachedAccessoryHost(clock, frameClock, content.get(), inputs(false), &parent);
        layout->addWidget(host, 0, Qt::AlignTop | Qt::AlignHCenter);
        layout->addStretch();
        host->setOnFrameChange([this](std::optional<QRectF> frame) { frames.push_back(frame); });
        frames.clear();
        parent.show();
        runPending();
    }

    void TearDown() override
    {
        // The host goes while the parent, the content and the clock still exist. One test has
        // already deleted it and left null, which delete accepts.
        delete host;
        runPending();
        EXPECT_EQ(clock.sleeperCount(), 0u);
    }

    static TarrowAttachedAccessoryHost::Inputs inputs(bool expanded)
    {
        TarrowAttachedAccessoryHost::Inputs inputs;
        inputs.style = {6, 15, TarrowEdgeInsets{8, 8, 10, 10}, TarrowAttachedAccessoryMotion::standard()};
        inputs.isChromeExpanded = expanded;
        inputs.collapsedChromeWidth = 300;
        inputs.chromeGeometryAnimation = TarrowAnimation::spring(0.2, 1);
        inputs.chromeDismissalRetention = 0.5;
        return inputs;
    }

    static void runPending() { runPendingEvents(); }
    void advance(double seconds) { advanceInSteps(clock, seconds); }

    bool contentTakesPart() const
    {
        return wrapper->isVisible() && !host->testAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QImage rendered() const
    {
        QImage image(host->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren without the window background leaves unpainted parts transparent, so an
        // alpha of 0 means nothing was drawn there.
        host->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    ManualClock clock;
    TarrowFrameClock frameClock{clock};
    std::unique_ptr<QWidget> content;
    QPointer<TarrowAttachedAccessoryContent> wrapper;
    QWidget parent;
    TarrowAttachedAccessoryHost* host = nullptr;
    std::vector<std::optional<QRectF>> frames;
};

TEST_F(TarrowAttachedAccessoryHostTest, TheShelfComesInBelowTheExpandedChrome)
{
    EXPECT_EQ(host->sizeHint(), QSize(0, 0));

    host->setInputs(inputs(true));
    runPending();
    EXPECT_EQ(host->sizeHint(), QSize(512, frameHeight)) << "the space is taken at once";
    EXPECT_FALSE(contentTakesPart());
    EXPECT_EQ(host->presentedOpacity(), 0);

    advance(0.27);
    EXPECT_GT(host->presentedOpacity(), 0);
    EXPECT_LT(host->presentedOpacity(), 1);
    EXPECT_GT(host->presentedBlurRadius(), 0);
    EXPECT_FALSE(wrapper->isVisible()) << "a picture of the card fades in";

    advance(0.6);
    EXPECT_EQ(host->presentedOpacity(), 1);
    EXPECT_EQ(host->presentedBlurRadius(), 0);
    EXPECT_TRUE(contentTakesPart());
    EXPECT_EQ(host->size(), QSize(512, frameHeight));
    // Below the gap of 6 the card is 10 + 492 + 10 = 512 wide and 8 + 60 + 8 = 76 high; the
    // content starts at y = 6 + 8 = 14.
    EXPECT_EQ(host->cardRect(), QRectF(0, 6, 512, 8 + contentHeight + 8));
    EXPECT_EQ(wrapper->geometry(), QRect(10, 6 + 8, 492, contentHeight));
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), QRectF(host->geometry()));

    const QImage image = rendered();
    // In the middle column y = 3 is in the gap, 9 lies between the card's top at 6 and the
    // content's at 14, and 40 is in the content. (1, 7) is about 19.8 from the corner's centre at
    // (15, 21), beyond the radius of 15.
    EXPECT_EQ(image.pixelColor(256, 3).alpha(), 0) << "the gap stays clear";
    EXPECT_EQ(image.pixelColor(256, 9), QColor(0, 0, 0)) << "the backdrop above the content";
    EXPECT_EQ(image.pixelColor(256, 40), QColor(0, 200, 0)) << "the content";
    EXPECT_EQ(image.pixelColor(1, 7).alpha(), 0) << "the rounded corner";
}

TEST_F(TarrowAttachedAccessoryHostTest, CollapsingFadesTheShelfAndNarrowsItToTheChrome)
{
    host->setInputs(inputs(true));
    advance(0.9);
    ASSERT_TRUE(contentTakesPart());

    host->setInputs(inputs(false));
    runPending();
    EXPECT_FALSE(contentTakesPart()) << "no clicks while it fades";
    EXPECT_EQ(frames.back(), std::nullopt);
    // The dismissal retention is 0.5 s: at 0.45 the shelf is invisible and as narrow as the
    // collapsed chrome but keeps its height, and at 0.55 the space is released.
    advance(0.45);
    EXPECT_EQ(host->sizeHint(), QSize(300, frameHeight));
    EXPECT_EQ(host->presentedOpacity(), 0);
    advance(0.1);
    EXPECT_EQ(host->sizeHint(), QSize(0, 0));
}

TEST_F(TarrowAttachedAccessoryHostTest, TheContentCanWithdrawAndReturn)
{
    host->setInputs(inputs(true));
    advance(0.9);
    // The chrome stays expanded and no new inputs are set, so the host has to notice the change on
    // the wrapper. The space is gone after 0.25 s, sooner than when the chrome collapses.
    wrapper->setIsPresented(false);
    runPending();
    EXPECT_FALSE(host->presentation().surfaceVisible());
    advance(0.25);
    EXPECT_EQ(host->sizeHint(), QSize(0, 0));

    wrapper->setIsPresented(true);
    advance(0.9);
    EXPECT_TRUE(contentTakesPart());
}

TEST_F(TarrowAttachedAccessoryHostTest, TheContentIsGivenBackWhenTheHostGoes)
{
    delete host;
    host = nullptr;
    // The QPointer would be null had the host deleted the content, and the unique_ptr would then
    // free it a second time.
    ASSERT_FALSE(wrapper.isNull());
    EXPECT_EQ(wrapper->parent(), nullptr);
    EXPECT_TRUE(wrapper->isHidden());
}

} // namespace
