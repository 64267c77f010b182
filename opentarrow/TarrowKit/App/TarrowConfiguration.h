#pragma once

#include "TarrowKit/App/Modules/TarrowHostBranding.h"
#include "TarrowKit/App/TarrowAttachedAccessoryConfiguration.h"
#include "TarrowKit/App/TarrowBuiltInSettingsConfiguration.h"
#include "TarrowKit/App/TarrowChromeBehavior.h"
#include "TarrowKit/App/TarrowChromeLabels.h"
#include "TarrowKit/App/TarrowChromeMetrics.h"
#include "TarrowKit/App/TarrowChromeMotion.h"
#include "TarrowKit/App/TarrowChromeTypography.h"
#include "TarrowKit/App/TarrowLayout.h"
#include "TarrowKit/App/TarrowPreferenceDefaults.h"
#include "TarrowKit/App/TarrowResolvedTheme.h"
#include "TarrowKit/App/TarrowSettingsSection.h"
#include "TarrowKit/App/TarrowTopBarConfiguration.h"
#include "TarrowKit/App/TarrowViewBuilder.h"
#include "TarrowKit/TarrowSurfaceDriving.h"
#include "TarrowKit/TarrowTransitionConfiguration.h"
#include "TarrowSurface/TarrowStyle.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class AppCoordinator;
class AppState;

// What a host fills to describe its panel: the views, theme, settings, top bar, preference
// defaults, chrome behaviour and look, branding, surface shape and transitions, the expanded
// column's width and the hooks of the panel's life. A plain value: made with every field at
// its default, then fields assigned or the builders called. Closures run on the main thread.
struct TarrowConfiguration {
    TarrowConfiguration();

    TarrowViewBuilder home;
    TarrowViewBuilder compactLeading;
    TarrowViewBuilder compactTrailing;
    std::optional<TarrowAttachedAccessoryConfiguration> attachedAccessory;
    std::function<TarrowResolvedTheme(const AppState&)> theme = &TarrowResolvedTheme::live;
    // Empty: the built-in settings pages.
    TarrowViewBuilder settings;
    std::vector<TarrowSettingsSection> settingsSections;
    TarrowBuiltInSettingsConfiguration builtInSettings = TarrowBuiltInSettingsConfiguration::default_();
    TarrowTopBarConfiguration topBar = TarrowTopBarConfiguration::default_();
    TarrowPreferenceDefaults preferenceDefaults = TarrowPreferenceDefaults::default_();
    TarrowChromeBehavior chromeBehavior = TarrowChromeBehavior::default_();
    TarrowChromeLabels labels = TarrowChromeLabels::default_();
    TarrowChromeMetrics metrics = TarrowChromeMetrics::default_();
    TarrowChromeMotion motion = TarrowChromeMotion::default_();
    TarrowChromeTypography typography = TarrowChromeTypography::default_();
    TarrowHostBranding branding = TarrowHostBranding::default_();
    bool showsMenuBarExtra = true;
    // None: top corners 19, bottom corners 24, the standard content insets (defaultStyle()).
    std::optional<TarrowStyle> style;
    // None: the coordinator's own transitions.
    std::optional<TarrowTransitionConfiguration> transitions;
    // None: 520 points (defaultExpandedWidth).
    std::optional<double> expandedWidth;
    std::function<void()> onExpand;
    std::function<void()> onCompact;
    std::function<void()> onHide;
    // Empty: dropped files are refused.
    TarrowSurfaceDriving::FileDropHandler onFileDrop;
    // Called once per module when the shell is ready.
    std::function<void(AppCoordinator&)> onReady;

    static constexpr double defaultExpandedWidth = TarrowLayout::width;
    static TarrowStyle defaultStyle();
    double resolvedExpandedWidth() const { return expandedWidth.value_or(defaultExpandedWidth); }

    void setHome(TarrowViewBuilder builder) { home = std::move(builder); }
    void setCompactLeading(TarrowViewBuilder builder) { compactLeading = std::move(builder); }
    void setCompactTrailing(TarrowViewBuilder builder) { compactTrailing = std::move(builder); }
    void setSettings(TarrowViewBuilder builder) { settings = std::move(builder); }
    void setTopBarTrailingItems(TarrowViewBuilder builder) { topBar.trailingItems = std::move(builder); }
    void setAttachedAccessory(TarrowAttachedAccessoryStyle style, TarrowViewBuilder content)
    {
        attachedAccessory = TarrowAttachedAccessoryConfiguration{style, std::move(content)};
    }
    void addSettingsSection(std::optional<std::string> id, std::string title, TarrowViewBuilder content)
    {
        settingsSections.push_back(TarrowSettingsSection::make(std::move(id), std::move(title), std::move(content)));
    }
};
