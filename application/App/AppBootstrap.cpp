/*
 * Assembles the configuration that places this application's views, defaults and animations in the
 * Tarrow shell. The widget factories and callbacks are only stored here and run later, when the
 * shell calls them. Those that need application state share one AppRuntime, which onReady finally
 * attaches to the shell's coordinator.
 */
#include "App/AppBootstrap.h"

#include "App/AppRuntime.h"
#include "DesignSystem/OrvaneMarkView.h"
#include "Views/Components/CompactOrvaneGlyph.h"
#include "Views/Components/CompactOrvaneStatusView.h"
#include "Views/OrvaneTarrowRootView.h"
#include "Views/Updates/AppUpdateShelfView.h"
#include "Views/Updates/AppUpdateTopBarButton.h"

#include <memory>

// Moves the environment into a new shared runtime and leaves the rest to the other overload, which
// also accepts a runtime the caller already holds.
TarrowConfiguration AppBootstrap::makeConfiguration(AppRuntimeEnvironment environment)
{
    return makeConfiguration(std::make_shared<AppRuntime>(std::move(environment)));
}

TarrowConfiguration AppBootstrap::makeConfiguration(std::shared_ptr<AppRuntime> runtime)
{
    TarrowConfiguration configuration;
    // Captures the shared pointer by value, as the callbacks below do, so the runtime lives as
    // long as any copy of them. Capturing a reference would leave it dangling once this function
    // returns.
    configuration.setHome([runtime]() -> std::unique_ptr<QWidget> {
        return std::make_unique<OrvaneTarrowRootView>(runtime->model(), runtime->preferences(), runtime->viewContext());
    });
    configuration.setCompactLeading([]() -> std::unique_ptr<QWidget> {
        return std::make_unique<CompactOrvaneGlyph>(OrvaneMarkView::templateIcon());
    });
    configuration.setCompactTrailing([runtime]() -> std::unique_ptr<QWidget> {
        return std::make_unique<CompactOrvaneStatusView>(runtime->model(), runtime->viewContext());
    });
    configuration.setTopBarTrailingItems([runtime]() -> std::unique_ptr<QWidget> {
        return std::make_unique<AppUpdateTopBarButton>(runtime->updates(), runtime->viewContext().frameClock);
    });
    TarrowAttachedAccessoryStyle shelfStyle;
    shelfStyle.gap = 6;
    shelfStyle.cornerRadius = 15;
    shelfStyle.contentInsets = TarrowEdgeInsets(8, 8, 10, 10);
    shelfStyle.motion = TarrowAttachedAccessoryMotion::standard();
    // The shelf and the top bar button both work from runtime->updates(), so they follow the same
    // update state.
    configuration.setAttachedAccessory(shelfStyle, [runtime]() -> std::unique_ptr<QWidget> {
        return std::make_unique<AppUpdateShelfView>(runtime->updates(), runtime->viewContext().frameClock);
    });
    configuration.expandedWidth = 520;
    // The title may depend on the shell's state, but here it is the same for every state.
    configuration.topBar.leadingTitle = [](const AppState&) { return std::string("History"); };
    configuration.topBar.leadingIcon = "text.alignleft";
    configuration.topBar.onSettingsRequest = [runtime] { runtime->showSettings(); };
    configuration.branding.hostName = "Orvane";
    configuration.branding.hostTagline = "Summarize and translate without leaving your flow.";
    // Size and colour come from the caller, so the mark can be drawn differently wherever it is
    // requested.
    configuration.branding.mark = [](double size, const QColor& color) -> std::unique_ptr<QWidget> {
        return std::make_unique<OrvaneMarkView>(size, color);
    };

    // Filled in locally and assigned as a whole: a field not set here keeps the default of
    // TarrowAppearancePreferences, not a value set earlier on the configuration.
    TarrowAppearancePreferences appearance;
    appearance.chromePalette = TarrowChromePalette::dark;
    appearance.surfaceStyle = TarrowSurfaceStyle::solid;
    appearance.presentation = TarrowPresentation::auto_;
    appearance.hapticFeedbackEnabled = false;
    appearance.keepTarrowOpen = false;
    appearance.accentPreset = TarrowAccentPreset::system;
    appearance.backdropStrength = 1.0;
    configuration.preferenceDefaults.appearance = appearance;
    // Ctrl+Alt+Space: desktops keep Alt+Space for the window menu.
    configuration.preferenceDefaults.hotkey = TarrowHotkey::default_();
    configuration.preferenceDefaults.display = TarrowDisplayPreference::default_();
    configuration.chromeBehavior.compactIdleDimming = std::nullopt;

    configuration.transitions = panelTransitions();

    configuration.motion.viewModeChange = TarrowAnimation::spring(0.31, 0.86);
    configuration.motion.leadingClusterBack = TarrowAnimation::spring(0.28, 0.87);
    configuration.motion.leadingClusterHover = TarrowAnimation::spring(0.22, 0.84);
    configuration.motion.statusBanner = TarrowAnimation::spring(0.28, 0.88);
    configuration.motion.breadcrumb = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.15);

    // Hands the coordinator to the runtime. Until this has run, the shell's preferences cannot be
    // consulted and requests count as floating.
    configuration.onReady = [runtime](AppCoordinator& coordinator) { runtime->attach(coordinator); };
    return configuration;
}

// Kept apart from makeConfiguration so that the panel timings can be obtained without building a
// runtime.
TarrowTransitionConfiguration AppBootstrap::panelTransitions()
{
    TarrowTransitionConfiguration transitions;
    transitions.openingAnimation = TarrowAnimation::spring(0.42, 0.88, 0.08);
    transitions.closingAnimation = TarrowAnimation::spring(0.36, 0.93, 0.07);
    transitions.conversionAnimation = TarrowAnimation::spring(0.44, 0.87, 0.08);
    transitions.skipIntermediateHides = false;
    // Equal to the largest first argument of the three springs above, the 0.44 of the conversion;
    // look at both when changing either.
    transitions.animationDuration = 0.44;
    transitions.layoutGraceDuration = 0.25;
    return transitions;
}
