/*
 * Checks how appearance preferences, the desktop's colour scheme and reduced transparency combine
 * into theme colours and a window backdrop. Palette and scheme decide between dark and light, then
 * surface style and transparency choose the fill and the kind of backdrop. The mappings are called
 * with explicit inputs, mostly in tables, while the live theme and the accent read the shared
 * system appearance. That object outlives a test, so tests that set portal values on it clear them
 * again at the end. Status symbols are checked last.
 */
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowBackdropMapping.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/TarrowResolvedTheme.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"

#include "fake/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

namespace {

QColor white(float opacity)
{
    return QColor::fromRgbF(1, 1, 1, opacity);
}

QColor black(float opacity)
{
    return QColor::fromRgbF(0, 0, 0, opacity);
}

// Builds preferences from the three fields the backdrop depends on and leaves the others at their
// defaults. Strength defaults to 1, so tables name it only where it matters.
TarrowAppearancePreferences appearance(TarrowChromePalette palette, TarrowSurfaceStyle style, double strength = 1)
{
    TarrowAppearancePreferences preferences;
    preferences.chromePalette = palette;
    preferences.surfaceStyle = style;
    preferences.backdropStrength = strength;
    return preferences;
}

TEST(TarrowResolvedThemeTests, LabelsAndFillFollowPaletteSurfaceAndTransparency)
{
    using P = TarrowChromePalette;
    using S = TarrowSurfaceStyle;
    const auto dark = TarrowAppearance::dark;
    const auto light = TarrowAppearance::light;
    // Rows with a fixed palette are given the opposite scheme, so they pass only if the palette
    // wins. Rows with followSystem take the scheme itself. The primary label depends on dark or
    // light alone, while the fill also varies with the surface: on dark, 0.07 for solid, 0.055 for
    // translucent and 0.12 for glass with reduced transparency.
    const struct {
        TarrowAppearancePreferences preferences;
        TarrowAppearance scheme;
        bool reduce;
        QColor primary;
        QColor fill;
    } cases[] = {
        {appearance(P::dark, S::solid), light, false, white(0.95f), white(0.07f)},
        {appearance(P::light, S::solid), dark, false, black(0.88f), black(0.045f)},
        {appearance(P::followSystem, S::solid), dark, true, white(0.95f), white(0.07f)},
        {appearance(P::followSystem, S::translucent), dark, false, white(0.95f), white(0.055f)},
        {appearance(P::followSystem, S::liquidGlass), dark, true, white(0.95f), white(0.12f)},
        {appearance(P::followSystem, S::translucent), light, true, black(0.88f), black(0.055f)},
        {appearance(P::followSystem, S::liquidGlass), light, false, black(0.88f), black(0.03f)},
    };
    for (const auto& example : cases) {
        const auto theme = TarrowResolvedTheme::resolve(example.preferences, example.scheme, example.reduce);
        EXPECT_EQ(theme.primaryLabel, example.primary);
        EXPECT_EQ(theme.subtleFill, example.fill);
    }
    const auto darkTheme = TarrowResolvedTheme::resolve(appearance(P::dark, S::solid), dark, false);
    EXPECT_EQ(darkTheme.secondaryLabel, white(0.62f));
    EXPECT_EQ(darkTheme.tertiaryLabel, white(0.46f));
    EXPECT_EQ(darkTheme.quaternaryLabel, white(0.34f));
    EXPECT_EQ(darkTheme.subtleStroke, white(0.14f));
    EXPECT_EQ(darkTheme.headerInactiveIcon, white(0.42f));
    // The scheme passed is still dark, so the black labels below can come only from the light
    // palette.
    const auto lightTheme = TarrowResolvedTheme::resolve(appearance(P::light, S::solid), dark, false);
    EXPECT_EQ(lightTheme.secondaryLabel, black(0.55f));
    EXPECT_EQ(lightTheme.tertiaryLabel, black(0.42f));
    EXPECT_EQ(lightTheme.quaternaryLabel, black(0.32f));
    EXPECT_EQ(lightTheme.subtleStroke, black(0.09f));
    EXPECT_EQ(lightTheme.headerInactiveIcon, black(0.38f));
}

TEST(TarrowResolvedThemeTests, AccentIsTheDesktopsForSystemAndTheTablesOtherwise)
{
    // Sets a desktop accent unlike the preset colours, so the next check can tell a forwarded
    // value from a table entry. Default preferences use the system preset.
    TarrowSystemAppearance::shared().setPortalAccentColor(QColor::fromRgbF(0.1f, 0.2f, 0.3f));
    TarrowAppearancePreferences preferences;
    EXPECT_EQ(TarrowResolvedTheme::resolve(preferences, TarrowAppearance::dark, false).accent,
              QColor::fromRgbF(0.1f, 0.2f, 0.3f));
    preferences.accentPreset = TarrowAccentPreset::rose;
    EXPECT_EQ(TarrowResolvedTheme::resolve(preferences, TarrowAppearance::dark, false).accent,
              QColor::fromRgbF(0.91f, 0.42f, 0.64f));
    // Takes the accent back out of the shared object; otherwise tests that run later in this
    // process would inherit it.
    TarrowSystemAppearance::shared().setPortalAccentColor(std::nullopt);

    // Outside any environment the theme has the same label and fill as the dark solid case: white
    // at 0.95 and 0.07.
    const TarrowResolvedTheme& outside = TarrowResolvedTheme::environmentDefault();
    EXPECT_EQ(outside.primaryLabel, white(0.95f));
    EXPECT_EQ(outside.subtleFill, white(0.07f));
}

TEST(TarrowResolvedThemeTests, LiveFollowsTheDesktopSchemeUnderFollowSystem)
{
    InMemoryUserDefaults defaults;
    // In-memory storage is put in place before AppState is built, so the state is created on top
    // of it.
    TarrowPreferenceStorage::install(defaults);
    AppState state;
    // Portal value 1 gives the dark theme and 2 the light one. live is called anew after each
    // change and has to reflect the scheme of that moment.
    TarrowSystemAppearance::shared().setPortalColorScheme(1);
    EXPECT_EQ(TarrowResolvedTheme::live(state).primaryLabel, white(0.95f));
    TarrowSystemAppearance::shared().setPortalColorScheme(2);
    EXPECT_EQ(TarrowResolvedTheme::live(state).primaryLabel, black(0.88f));
    // The portal still reports 2, so the return to white labels is due to the fixed dark palette
    // alone.
    state.replaceAppearancePreferences(appearance(TarrowChromePalette::dark, TarrowSurfaceStyle::solid));
    EXPECT_EQ(TarrowResolvedTheme::live(state).primaryLabel, white(0.95f));
    TarrowSystemAppearance::shared().setPortalColorScheme(std::nullopt);
}

TEST(TarrowBackdropMappingTests, SolidUnlessTranslucentOrGlassAtAClampedStrength)
{
    using P = TarrowChromePalette;
    using S = TarrowSurfaceStyle;
    const auto solidBlack = TarrowBackdrop{TarrowBackdrop::Solid{QColor::fromRgbF(0, 0, 0)}};
    const auto solidWhite = TarrowBackdrop{TarrowBackdrop::Solid{QColor::fromRgbF(1, 1, 1)}};
    // Material and blending mode are the same in all translucent rows, which leaves the darkening
    // as the one value that varies.
    const auto vibrancy = [](double darken) {
        return TarrowBackdrop{TarrowBackdrop::Vibrancy{TarrowBackdrop::Material::sidebar,
                                                       TarrowBackdrop::BlendingMode::behindWindow, darken}};
    };
    // Solid surfaces and reduced transparency give plain black or white, whatever the strength.
    // Otherwise darkening is the strength, limited to 0.1 to 1, times 0.52 on dark or 0.15 on
    // light. So 5.0 counts as 1 and gives 0.52, and -2 counts as 0.1 and gives 0.015. NaN also
    // ends at the lower limit; it needs its own handling, since it compares false with both bounds
    // and would pass through an ordinary clamp.
    const struct {
        TarrowAppearancePreferences preferences;
        TarrowAppearance scheme;
        bool reduce;
        TarrowBackdrop expected;
    } cases[] = {
        {appearance(P::dark, S::solid, 0.3), TarrowAppearance::light, false, solidBlack},
        {appearance(P::light, S::solid), TarrowAppearance::dark, false, solidWhite},
        {appearance(P::followSystem, S::translucent), TarrowAppearance::dark, true, solidBlack},
        {appearance(P::followSystem, S::liquidGlass), TarrowAppearance::light, true, solidWhite},
        {appearance(P::followSystem, S::translucent, 1.0), TarrowAppearance::dark, false, vibrancy(0.52)},
        {appearance(P::followSystem, S::translucent, 5.0), TarrowAppearance::dark, false, vibrancy(0.52)},
        {appearance(P::light, S::translucent, 0.1), TarrowAppearance::dark, false, vibrancy(0.15 * 0.1)},
        {appearance(P::light, S::translucent, -2), TarrowAppearance::dark, false, vibrancy(0.15 * 0.1)},
        {appearance(P::light, S::translucent, std::nan("")), TarrowAppearance::dark, false, vibrancy(0.15 * 0.1)},
        {appearance(P::dark, S::translucent, 0.5), TarrowAppearance::light, false, vibrancy(0.5 * 0.52)},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(TarrowBackdropMapping::notchBackdrop(example.preferences, example.scheme, example.reduce),
                  example.expected);
    }

    // std::get throws if the backdrop is not glass, so a wrong kind fails the test here before any
    // field is read.
    const auto glass = std::get<TarrowBackdrop::LiquidGlass>(
        TarrowBackdropMapping::notchBackdrop(appearance(P::dark, S::liquidGlass, 1.0), TarrowAppearance::dark, false)
            .value);
    EXPECT_EQ(glass.tint, QColor::fromRgbF(0, 0, 0));
    EXPECT_DOUBLE_EQ(glass.tintStrength, 0.3);
    EXPECT_DOUBLE_EQ(glass.highlightStrength, 0.6);
    // The fatal check protects the lines below, which dereference the optional shading.
    ASSERT_TRUE(glass.shading.has_value());
    // Compared with a tolerance because QColor keeps alpha as a 16-bit integer, so 0.22 comes back
    // slightly rounded.
    EXPECT_NEAR(glass.shading->gradient.front().second.alphaF(), 0.22, 1e-4);
    EXPECT_NEAR(glass.shading->gradient.back().second.alphaF(), 0.088, 1e-4);
    // The points are fractions of the area, so the shading runs straight down the middle from the
    // top edge to the bottom edge, with the stronger alpha at the top.
    EXPECT_EQ(glass.shading->startPoint, QPointF(0.5, 0));
    EXPECT_EQ(glass.shading->endPoint, QPointF(0.5, 1));

    // Half strength on a light palette: the tint becomes 0.5 * 0.42 = 0.21, and white is chosen
    // although the scheme is dark.
    const auto lightGlass = std::get<TarrowBackdrop::LiquidGlass>(
        TarrowBackdropMapping::notchBackdrop(appearance(P::light, S::liquidGlass, 0.5), TarrowAppearance::dark, false)
            .value);
    EXPECT_EQ(lightGlass.tint, QColor::fromRgbF(1, 1, 1));
    EXPECT_DOUBLE_EQ(lightGlass.tintStrength, 0.5 * 0.42);
    EXPECT_NEAR(lightGlass.shading->gradient.front().second.alphaF(), 0.19, 1e-4);

    // Changes the preferences that must not affect the backdrop and compares with a reference
    // taken beforehand. A strength of 0.7 lies within the limits, so the reference is not a
    // clamped value.
    TarrowAppearancePreferences others = appearance(P::dark, S::translucent, 0.7);
    const auto reference = TarrowBackdropMapping::notchBackdrop(others, TarrowAppearance::dark, false);
    others.presentation = TarrowPresentation::floating;
    others.hapticFeedbackEnabled = true;
    others.keepTarrowOpen = true;
    others.accentPreset = TarrowAccentPreset::lime;
    EXPECT_EQ(TarrowBackdropMapping::notchBackdrop(others, TarrowAppearance::dark, false), reference);
}

TEST(TarrowStatusTests, SeveritiesAndTheirSymbols)
{
    EXPECT_EQ(systemImage(TarrowStatusSeverity::error), "exclamationmark.circle.fill");
    EXPECT_EQ(systemImage(TarrowStatusSeverity::warning), "exclamationmark.triangle.fill");
    EXPECT_EQ(systemImage(TarrowStatusSeverity::info), "info.circle.fill");
    EXPECT_EQ((TarrowStatus{"Saved", TarrowStatusSeverity::success}).systemImage(), "checkmark.circle.fill");
    // Raw values are case-sensitive, so a capitalised severity is not recognised.
    EXPECT_EQ(fromRawValue<TarrowStatusSeverity>("Error"), std::nullopt);
    // The text is equal in both, so the severity has to take part in the comparison.
    EXPECT_NE((TarrowStatus{"a", TarrowStatusSeverity::error}), (TarrowStatus{"a", TarrowStatusSeverity::info}));
}

} // namespace
