/*
 * Pins down the shell's default configuration, its builder methods, and the equality and lookup
 * rules of its small value types. Further tests check that font sizes given in logical pixels
 * become point sizes for the current screen, and that widgets find their environment by walking up
 * their parents. The expected numbers are the defaults themselves, so a deliberate change of a
 * default must be made here as well.
 */
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowBuiltInSettingsConfiguration.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowExpansionBehavior.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/Views/TarrowCompactLeadingView.h"
#include "TarrowKit/App/Views/TarrowCompactTrailingView.h"
#include "TarrowKit/App/Views/TarrowPlaceholderHomeView.h"

#include "fake/InMemoryUserDefaults.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

TEST(TarrowConfigurationTests, ADefaultConfigurationHoldsTheShellsOwnViewsAndValues)
{
    InMemoryUserDefaults defaults;
    TarrowPreferenceStorage::install(defaults);
    const TarrowConfiguration configuration;
    // The accessors make and return an owned view. The temporary owner lives until the end of the
    // statement, long enough to test the view's type.
    EXPECT_NE(dynamic_cast<TarrowPlaceholderHomeView*>(configuration.home().get()), nullptr);
    EXPECT_NE(dynamic_cast<TarrowCompactLeadingView*>(configuration.compactLeading().get()), nullptr);
    EXPECT_NE(dynamic_cast<TarrowCompactTrailingView*>(configuration.compactTrailing().get()), nullptr);
    EXPECT_FALSE(configuration.settings);
    EXPECT_FALSE(configuration.attachedAccessory.has_value());
    EXPECT_FALSE(configuration.onFileDrop);
    EXPECT_EQ(configuration.topBar.leadingTitle(AppState()), "Home");
    EXPECT_TRUE(configuration.topBar.showsSettings);
    EXPECT_TRUE(configuration.topBar.showsStatusBanner);
    EXPECT_EQ(configuration.branding.hostName, "Tarrow");
    EXPECT_TRUE(configuration.showsMenuBarExtra);
    EXPECT_EQ(configuration.resolvedExpandedWidth(), 520);
    // The configuration must start from the same preference defaults as the shared constant, so
    // that the two cannot drift apart.
    EXPECT_EQ(configuration.preferenceDefaults, TarrowPreferenceDefaults::default_());
    const TarrowStyle style = TarrowConfiguration::defaultStyle();
    EXPECT_EQ(style.topCornerRadius, 19);
    EXPECT_EQ(style.bottomCornerRadius, 24);
    EXPECT_EQ(configuration.chromeBehavior.escapeBehavior, TarrowEscapeBehavior::compact);
    EXPECT_TRUE(configuration.chromeBehavior.showsLaunchShimmer);
    EXPECT_FALSE(configuration.chromeBehavior.compactIdleDimming.has_value());
}

TEST(TarrowConfigurationTests, BuildersReplaceViewsAndSectionsKeepTheirOrder)
{
    TarrowConfiguration configuration;
    configuration.setHome([] { return std::make_unique<QLabel>("home"); });
    // With no id given, the title serves as the id: this section gets "Models", while the next
    // keeps its own "notes" beside the title "Notes".
    configuration.addSettingsSection(std::nullopt, "Models", [] { return std::make_unique<QLabel>(); });
    configuration.addSettingsSection(std::string("notes"), "Notes", [] { return std::make_unique<QLabel>(); });
    configuration.setAttachedAccessory(TarrowAttachedAccessoryStyle::standard(),
                                       [] { return std::make_unique<QLabel>(); });
    EXPECT_EQ(static_cast<QLabel*>(configuration.home().get())->text(), "home");
    ASSERT_EQ(configuration.settingsSections.size(), 2u);
    EXPECT_EQ(configuration.settingsSections[0].id, "Models");
    EXPECT_EQ(configuration.settingsSections[1].id, "notes");
    EXPECT_TRUE(configuration.attachedAccessory.has_value());
}

TEST(TarrowConfigurationTests, SmallValuesCompareAsTheyShould)
{
    using namespace std::chrono_literals;
    EXPECT_EQ(TarrowExpansionBehavior::unattended(4s), TarrowExpansionBehavior::unattended(4s));
    EXPECT_NE(TarrowExpansionBehavior::unattended(4s), TarrowExpansionBehavior::unattended(5s));
    // A wait of zero is still an unattended expansion, not another way to write a user's.
    EXPECT_NE(TarrowExpansionBehavior::unattended(0s), TarrowExpansionBehavior::userInitiated());

    TarrowChromeMetrics metrics;
    EXPECT_EQ(metrics, TarrowChromeMetrics::default_());
    metrics.topBarHeight = 25;
    EXPECT_NE(metrics, TarrowChromeMetrics::default_());
    EXPECT_EQ(TarrowChromeMetrics::default_().settingsSectionLabelTracking, 0.42);
    EXPECT_EQ(TarrowChromeMetrics::default_().settingsFailureRowSpacing, 4);
    EXPECT_EQ(TarrowChromeMotion{}, TarrowChromeMotion::default_());
    TarrowChromeLabels labels;
    labels.dismissHelp = "Close";
    EXPECT_NE(labels, TarrowChromeLabels::default_());

    TarrowHostBranding branding;
    // The mark is a callable, which cannot be compared for equality, so setting it leaves two
    // brandings equal. The tagline below is plain data and does count.
    branding.mark = [](double, const QColor&) { return std::make_unique<QLabel>(); };
    EXPECT_EQ(branding, TarrowHostBranding::default_());
    branding.hostTagline = "Summaries";
    EXPECT_NE(branding, TarrowHostBranding::default_());

    const auto groups = TarrowBuiltInSettingsConfiguration::defaultBuiltInGroups();
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[2].id, "Shortcut & tarrow");
    EXPECT_EQ(groups[0].items.size(), 5u);
    EXPECT_EQ(TarrowBuiltInSettingsConfiguration::aboutGroup().title, "About");
    // A string that matches no raw value gives nullopt rather than some default item.
    EXPECT_EQ(fromRawValue<TarrowBuiltInSettingsItem>("Theme"), std::nullopt);
    EXPECT_EQ(allCases<TarrowBuiltInSettingsItem>().size(), 12u);
}

TEST(TarrowChromeTypographyTests, FontsAreTheUIFontAtLogicalPixelSizes)
{
    const TarrowChromeTypography& typography = TarrowChromeTypography::default_();
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    const struct {
        TarrowFontSpec spec;
        double pixels;
        int weight;
    } cases[] = {
        {typography.bannerMessage, 10.5, QFont::Medium},
        {typography.placeholderTitle, 14, QFont::Medium},
        {typography.compactLeadingGlyph, 10, QFont::DemiBold},
        {typography.breadcrumbChevron, 8, QFont::Bold},
        {TarrowFontSpec{12.25, QFont::Light}, 12.25, QFont::Light},
    };
    for (const auto& example : cases) {
        const QFont font = example.spec.font();
        // A point is 1/72 inch, so pixels become points by 72 / dpi: at 96 dpi, 10.5 pixels are
        // 7.875 points. Point sizes may be fractional, while QFont's pixel size is a whole number.
        EXPECT_NEAR(font.pointSizeF(), example.pixels * 72 / dpi, 1e-9);
        EXPECT_EQ(font.weight(), example.weight);
    }
    // One monospaced font among the three, together with the family check below, ties the fixed
    // font to the version label and not to the row title or the header icon.
    int monospaced = 0;
    for (const TarrowFontSpec* spec :
         {&typography.settingsVersionLabel, &typography.settingsRowTitle, &typography.headerIcon}) {
        monospaced += spec->monospaced ? 1 : 0;
    }
    EXPECT_EQ(monospaced, 1);
    EXPECT_EQ(typography.settingsVersionLabel.font().family(),
              QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // A spec may leave its weight open, so code that reads the weight must handle the empty case.
    EXPECT_FALSE(typography.shelfCaption.weight.has_value());
}

TEST(TarrowEnvironmentTests, ViewsFindTheNearestEnvironmentElseTheDefaults)
{
    // Parents are declared before their children. Locals are destroyed in reverse order, so each
    // child leaves its parent before the parent would try to delete it.
    QWidget outer;
    QWidget inner(&outer);
    QWidget leaf(&inner);
    EXPECT_EQ(TarrowEnvironmentValues::of(&leaf), TarrowEnvironmentValues::defaults());

    TarrowEnvironmentValues custom;
    custom.metrics.compactSlotSize = 30;
    TarrowEnvironment environment(custom);
    environment.attachTo(&outer);
    EXPECT_EQ(TarrowEnvironmentValues::of(&leaf).metrics.compactSlotSize, 30);

    // Attached between leaf and outer, this environment is the nearer one for leaf. The outer
    // widget still finds its own.
    TarrowEnvironmentValues nested;
    nested.labels.dismissHelp = "Close";
    TarrowEnvironment closer(nested);
    closer.attachTo(&inner);
    EXPECT_EQ(TarrowEnvironmentValues::of(&leaf).labels.dismissHelp, "Close");
    EXPECT_EQ(TarrowEnvironmentValues::of(&outer).metrics.compactSlotSize, 30);

    TarrowCompactLeadingView leading(&outer);
    EXPECT_EQ(leading.sizeHint(), QSize(30, 30));
    // Changes a copy and assigns it back as a whole. The view made earlier must give the new size
    // without being created again or the environment being attached again.
    TarrowEnvironmentValues larger = environment.values();
    larger.metrics.compactSlotSize = 36;
    environment.values = larger;
    EXPECT_EQ(leading.sizeHint(), QSize(36, 36));
}

} // namespace
