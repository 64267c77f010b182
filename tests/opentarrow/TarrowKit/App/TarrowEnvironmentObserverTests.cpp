/*
 * Checks how settings attached to QWidgets reach the widgets below them. Environments are attached
 * to parent widgets and read from a descendant, so a lookup climbs the parent chain and settles
 * each field on its own. An observer on a view then has to report again when an environment above
 * it changes, is attached, or is swapped by reparenting, but stay silent when the view's resulting
 * values are equal. The last test applies the same parent-chain idea to content insets, where
 * overrides transform the surface's value on its way down. Font design, one of the inherited
 * fields, is also checked for its effect on fonts.
 */
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowEnvironmentObserver.h"
#include "TarrowKit/App/TarrowFontSpec.h"

#include "TarrowSurface/TarrowHostedContext.h"

#include <QFontDatabase>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the slot size differs from a default-constructed set of values, so a comparison that fails
// on another field points at the lookup and not at the test data.
TarrowEnvironmentValues withSlotSize(double size)
{
    TarrowEnvironmentValues values;
    values.metrics.compactSlotSize = size;
    return values;
}

// The compact host's environment: theme, shell state and font design over the router's metrics.
TEST(TarrowEnvironmentFields, EachFieldComesFromTheNearestEnvironmentThatSetsIt)
{
    QWidget router;
    QWidget host(&router);
    QWidget slotView(&host);

    TarrowEnvironmentValues routerValues = withSlotSize(30);
    routerValues.labels.dismissHelp = "Close";
    // The flags say which fields this environment provides. Whatever else routerValues holds
    // counts as unset here and is looked up further out.
    TarrowEnvironment routerEnvironment(routerValues, TarrowEnvironment::metrics | TarrowEnvironment::labels);
    routerEnvironment.attachTo(&router);

    // The 99 is a decoy: metrics is missing from the host's flags below, so the lookup must pass
    // over it and find the router's 30.
    TarrowEnvironmentValues hostValues = withSlotSize(99);
    hostValues.fontDesign = TarrowFontDesign::rounded;
    hostValues.colorScheme = TarrowAppearance::light;
    TarrowEnvironment hostEnvironment(hostValues, TarrowEnvironment::theme | TarrowEnvironment::colorScheme
                                                      | TarrowEnvironment::appState | TarrowEnvironment::fontDesign);
    hostEnvironment.attachTo(&host);

    // slotView has no environment of its own, so the walk starts empty-handed and meets the host
    // first, then the router.
    const TarrowEnvironmentValues seen = TarrowEnvironmentValues::of(&slotView);
    EXPECT_EQ(seen.metrics.compactSlotSize, 30) << "the host does not set the metrics";
    EXPECT_EQ(seen.labels.dismissHelp, "Close");
    EXPECT_EQ(seen.fontDesign, TarrowFontDesign::rounded);
    EXPECT_EQ(seen.colorScheme, TarrowAppearance::light);
    EXPECT_EQ(seen.motion, TarrowChromeMotion::default_()) << "set by nobody: the default";
    // Values flow downwards only: the host is a child of the router, so its rounded design must
    // not show up here.
    EXPECT_EQ(TarrowEnvironmentValues::of(&router).fontDesign, TarrowFontDesign::default_);
}

TEST(TarrowEnvironmentFields, TheFontDesignChoosesTheFamilyOfEveryFont)
{
    const TarrowFontSpec spec{.pixelSize = 11, .weight = QFont::DemiBold};
    const QString uiFamily = spec.font().family();
    EXPECT_EQ(spec.font(TarrowFontDesign::default_).family(), uiFamily);
    EXPECT_EQ(spec.font(TarrowFontDesign::rounded).family(), uiFamily) << "the desktop has no rounded kin";
    EXPECT_EQ(spec.font(TarrowFontDesign::monospaced).family(),
              QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(spec.font(TarrowFontDesign::serif).styleHint(), QFont::Serif);
    // A design swaps the family or style hint, while weight and point size still come from the
    // spec.
    EXPECT_EQ(spec.font(TarrowFontDesign::monospaced).weight(), QFont::DemiBold);
    EXPECT_EQ(spec.font(TarrowFontDesign::serif).pointSizeF(), spec.font().pointSizeF());
}

// Fixture with the chain outerRoot, middle, view and an observer on the view. The outer
// environment is attached before the observer is created, so its 30 is the starting point and is
// not recorded; seen holds later changes only. The constructor body runs after all members are
// initialised, so the handler can use both vectors whenever it is called.
class EnvironmentObserverTests : public ::testing::Test {
protected:
    EnvironmentObserverTests()
    {
        outer.attachTo(&outerRoot);
        new TarrowEnvironmentObserver(view, [this](const TarrowEnvironmentValues& values) {
            seen.push_back(values.metrics.compactSlotSize);
            // The handler's values are those the view sees from now on.
            handedOn.push_back(values);
        });
    }

    void expectHandedOnValuesAreCurrent()
    {
        // The fatal assertion leaves this helper before back() is called on an empty vector, which
        // would be undefined behaviour.
        ASSERT_FALSE(handedOn.empty());
        EXPECT_EQ(handedOn.back(), TarrowEnvironmentValues::of(view));
    }

    TarrowEnvironment outer{withSlotSize(30)};
    // Provides metrics alone, so once it is attached to middle the labels still have to come from
    // outer.
    TarrowEnvironment inner{withSlotSize(40), TarrowEnvironment::metrics};
    QWidget outerRoot;
    QWidget otherRoot;
    // middle and view are owned by their Qt parents, not by the fixture. A test that takes one out
    // of the tree has to delete it itself.
    QWidget* middle = new QWidget(&outerRoot);
    QWidget* view = new QWidget(middle);
    std::vector<double> seen;
    std::vector<TarrowEnvironmentValues> handedOn;
};

TEST_F(EnvironmentObserverTests, ChangesOfAnyEnvironmentAboveAreHandedOnOnceAndOnlyWhenTheViewSeesADifference)
{
    outer.values = withSlotSize(32);
    // Assigning equal values again must add no second entry, hence the single 32 below.
    outer.values = withSlotSize(32);
    EXPECT_EQ(seen, (std::vector<double>{32}));
    inner.attachTo(middle);
    EXPECT_EQ(seen, (std::vector<double>{32, 40})) << "attaching an environment above is a change";
    // Changes outer from 32 to 50 while inner already hides its metrics with 40. Nothing the view
    // sees is different, so the handler must stay quiet.
    outer.values = withSlotSize(50);
    EXPECT_EQ(seen.size(), 2U) << "the nearer environment sets the metrics";
    TarrowEnvironmentValues labelled = withSlotSize(50);
    labelled.labels.settingsHelp = "Preferences";
    outer.values = labelled;
    EXPECT_EQ(handedOn.back().labels.settingsHelp, "Preferences") << "the outer one still sets the labels";
    EXPECT_EQ(handedOn.back().metrics.compactSlotSize, 40);
    inner.values = withSlotSize(44);
    EXPECT_EQ(seen.back(), 44);
}

TEST_F(EnvironmentObserverTests, MovingTheViewOrAnAncestorToAnotherSubtreeIsAChange)
{
    TarrowEnvironment other{withSlotSize(60)};
    other.attachTo(&otherRoot);
    // view is not touched itself; it moves along as a child of middle, and its slot size goes from
    // outer's 30 to other's 60.
    middle->setParent(&otherRoot);
    EXPECT_EQ(seen, (std::vector<double>{60})) << "an ancestor moved";
    expectHandedOnValuesAreCurrent();
    outer.values = withSlotSize(31);
    EXPECT_EQ(seen.size(), 1U) << "the old environment is no longer followed";

    // The 31 was assigned while the view hung under otherRoot. It has to be picked up now, which
    // shows that a move reads the new chain afresh.
    view->setParent(&outerRoot);
    EXPECT_EQ(seen.back(), 31) << "the view itself moved";
    other.values = withSlotSize(61);
    EXPECT_EQ(seen.size(), 2U);

    view->setParent(nullptr);
    EXPECT_EQ(seen.back(), TarrowChromeMetrics::default_().compactSlotSize) << "outside any environment: defaults";
    // With no parent left, nothing else would destroy the view.
    delete view;
}

TEST(TarrowContentInsetsOverride, SubtreesSeeTheSurfaceInsetsAsTheOverridesAboveThemReduceThem)
{
    TarrowHostedContext context([] {}, [] { return nullptr; });
    QWidget surface;
    QWidget column(&surface);
    QWidget row(&column);
    QWidget leaf(&row);
    context.attachTo(&surface);
    context.tarrowContentInsets = TarrowContentInsets{20, 12, 6, 6};

    // For the leaf, reducing 20 and 12 by 8 gives 12 and 4, and the sides are set to 0. The
    // surface lies above the override and keeps its own values.
    TarrowHostedContext::overrideContentInsets(&column, [](const TarrowContentInsets& outer) {
        const TarrowContentInsets reduced = outer.reducingBy(8);
        return TarrowContentInsets{reduced.top, reduced.bottom, 0, 0};
    });
    EXPECT_EQ(TarrowHostedContext::contentInsets(&surface), (TarrowContentInsets{20, 12, 6, 6}));
    EXPECT_EQ(TarrowHostedContext::contentInsets(&leaf), (TarrowContentInsets{12, 4, 0, 0}));

    // Runs on the column's result, not on the surface's insets: 12 - 8 = 4, while 4 - 8 and 0 - 8
    // stop at 0 instead of going negative.
    TarrowHostedContext::overrideContentInsets(&row,
                                               [](const TarrowContentInsets& outer) { return outer.reducingBy(8); });
    EXPECT_EQ(TarrowHostedContext::contentInsets(&leaf), (TarrowContentInsets{4, 0, 0, 0})) << "outer override first";
    // A second override on the same widget takes the place of the first one instead of stacking.
    // The column now passes 20, 12, 6, 6 through, and the row's reduction by 8 yields 12, 4, 0, 0.
    TarrowHostedContext::overrideContentInsets(&column, [](const TarrowContentInsets& outer) { return outer; });
    EXPECT_EQ(TarrowHostedContext::contentInsets(&leaf), (TarrowContentInsets{12, 4, 0, 0})) << "replaced";

    // Overrides are functions applied to the current surface value, so a new top of 30 arrives at
    // the row as 30 - 8 = 22 without setting them again.
    context.tarrowContentInsets = TarrowContentInsets{30, 12, 6, 6};
    EXPECT_EQ(TarrowHostedContext::contentInsets(&row), (TarrowContentInsets{22, 4, 0, 0})) << "follows the surface";

    QWidget outside;
    // The function would return ones, yet without a hosted context above there is nothing to
    // transform and the result stays zero.
    TarrowHostedContext::overrideContentInsets(&outside, [](const TarrowContentInsets&) {
        return TarrowContentInsets{1, 1, 1, 1};
    });
    EXPECT_EQ(TarrowHostedContext::contentInsets(&outside), TarrowContentInsets::zero()) << "no surface, no insets";
}

} // namespace
