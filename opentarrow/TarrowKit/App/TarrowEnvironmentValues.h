#pragma once

#include "TarrowKit/App/AppServices.h"
#include "TarrowKit/App/Modules/TarrowHostBranding.h"
#include "TarrowKit/App/TarrowChromeLabels.h"
#include "TarrowKit/App/TarrowChromeMetrics.h"
#include "TarrowKit/App/TarrowChromeMotion.h"
#include "TarrowKit/App/TarrowChromeTypography.h"
#include "TarrowKit/App/TarrowFontDesign.h"
#include "TarrowKit/App/TarrowResolvedTheme.h"
#include "TarrowKit/TarrowAppearance.h"

#include <memory>

class AppState;

// What the shell hands down to the views of a widget subtree: the resolved theme and the colour
// scheme in effect, the chrome's labels, motion, metrics and typography, the host's branding, the
// shown module's services, the shell's state and the design of the subtree's text. Outside any
// shell container views read the defaults: an empty registry, whose lookups give each key's
// default, and no shell state.
struct TarrowEnvironmentValues {
    TarrowResolvedTheme theme = TarrowResolvedTheme::environmentDefault();
    TarrowAppearance colorScheme = TarrowAppearance::dark;
    TarrowChromeLabels labels = TarrowChromeLabels::default_();
    TarrowChromeMotion motion = TarrowChromeMotion::default_();
    TarrowChromeMetrics metrics = TarrowChromeMetrics::default_();
    TarrowChromeTypography typography = TarrowChromeTypography::default_();
    TarrowHostBranding branding = TarrowHostBranding::default_();
    std::shared_ptr<AppServices> appServices = AppServices::environmentDefault();
    // Owned by the coordinator, which outlives the views it shows.
    AppState* appState = nullptr;
    // The design the subtree's fonts take (TarrowFontSpec::font(design)).
    TarrowFontDesign fontDesign = TarrowFontDesign::default_;

    static const TarrowEnvironmentValues& defaults();
    // What `view` sees: each field from the nearest environment above it that sets that field,
    // else the field's default.
    static TarrowEnvironmentValues of(const QWidget* view);

    bool operator==(const TarrowEnvironmentValues&) const = default;
};
