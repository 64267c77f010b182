/*
 * Builds the setup window's theme from fixed colours and gives every caller the same object. The
 * first call to onboardingTheme runs makeOnboardingTheme, which derives a theme from the palette
 * made here and then overrides four of its fields.
 */
#include "Views/Onboarding/Style/OnboardingTheme.h"

#include "Views/Onboarding/Style/OnboardingPalette.h"

namespace {

// Fills the listed roles alike in all three colour groups, then dims disabled text. Roles not
// listed keep the default palette's colours.
QPalette onboardingPalette()
{
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, OnboardingPalette::canvas);
        palette.setColor(group, QPalette::Base, OnboardingPalette::canvas);
        palette.setColor(group, QPalette::AlternateBase, OnboardingPalette::raised);
        palette.setColor(group, QPalette::Button, OnboardingPalette::raised);
        palette.setColor(group, QPalette::WindowText, OnboardingPalette::primary);
        palette.setColor(group, QPalette::Text, OnboardingPalette::primary);
        palette.setColor(group, QPalette::ButtonText, OnboardingPalette::primary);
        palette.setColor(group, QPalette::PlaceholderText, OnboardingPalette::secondary);
        palette.setColor(group, QPalette::Highlight, OnboardingPalette::accent);
        // Dark text, because the highlight behind it is the opaque light blue accent.
        palette.setColor(group, QPalette::HighlightedText, OnboardingPalette::canvas);
        palette.setColor(group, QPalette::Link, OnboardingPalette::accent);
        palette.setColor(group, QPalette::ToolTipBase, OnboardingPalette::raised);
        palette.setColor(group, QPalette::ToolTipText, OnboardingPalette::primary);
        palette.setColor(group, QPalette::Light, OnboardingPalette::border);
        palette.setColor(group, QPalette::Midlight, OnboardingPalette::border);
        palette.setColor(group, QPalette::Mid, OnboardingPalette::border);
        palette.setColor(group, QPalette::Dark, OnboardingPalette::canvas);
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    // Must follow the loop above, which writes the primary tone into the disabled group too.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, OnboardingPalette::tertiary);
    }
    return palette;
}

TarrowTheme makeOnboardingTheme()
{
    // Derivation comes first because it produces the whole theme; the assignments below then
    // replace single fields.
    TarrowTheme theme = TarrowTheme::derived(onboardingPalette());
    theme.secondaryText = OnboardingPalette::secondary;
    theme.tertiaryText = OnboardingPalette::tertiary;
    theme.accent = OnboardingPalette::accent;
    theme.controlFill = OnboardingPalette::raised;
    return theme;
}

} // namespace

// The local static is built on the first call, and the reference stays valid until static objects
// are destroyed at exit.
const TarrowTheme& onboardingTheme()
{
    static const TarrowTheme theme = makeOnboardingTheme();
    return theme;
}
