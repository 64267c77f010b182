#pragma once

#include "TarrowKit/App/TarrowAccentPreset.h"
#include "TarrowKit/App/TarrowChromePalette.h"
#include "TarrowKit/App/TarrowSurfaceStyle.h"
#include "TarrowKit/TarrowAppearance.h"
#include "TarrowKit/TarrowPresentation.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>

// How the person wants the panel to look and behave. Stored as one JSON object whose keys are
// the field names; `backdropStrength` compares exactly and is not limited here.
struct TarrowAppearancePreferences {
    TarrowChromePalette chromePalette = TarrowChromePalette::followSystem;
    TarrowSurfaceStyle surfaceStyle = TarrowSurfaceStyle::solid;
    TarrowPresentation presentation = TarrowPresentation::auto_;
    bool hapticFeedbackEnabled = false;
    bool keepTarrowOpen = false;
    TarrowAccentPreset accentPreset = TarrowAccentPreset::system;
    double backdropStrength = 1.0;

    static const TarrowAppearancePreferences& default_();

    // The desktop's scheme for `followSystem`, else the palette's own.
    TarrowAppearance effectiveColorScheme(TarrowAppearance systemScheme) const;
    // None for `followSystem`; the palette's scheme otherwise. The chrome's appearance too.
    std::optional<TarrowAppearance> chromeColorSchemeOverride() const;

    // All seven keys.
    nlohmann::json toJson() const;
    // Each key may be missing or null (its field's built-in default); a key of another JSON
    // type or an unknown raw value throws JsonDecodingError.
    static TarrowAppearancePreferences fromJson(const nlohmann::json& json);

    bool operator==(const TarrowAppearancePreferences&) const = default;
};
