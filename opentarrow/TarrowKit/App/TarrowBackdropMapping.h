#pragma once

#include "TarrowKit/App/TarrowAppearancePreferences.h"
#include "TarrowKit/TarrowAppearance.h"
#include "TarrowKit/TarrowBackdrop.h"

// What the panel paints behind its chrome for the person's appearance preferences.
namespace TarrowBackdropMapping {

// Solid black or white for the solid style or reduced transparency; otherwise the material or
// glass at the backdrop strength, limited to 0.15…1.
TarrowBackdrop notchBackdrop(const TarrowAppearancePreferences& preferences, TarrowAppearance effectiveColorScheme,
                             bool reduceTransparency);

} // namespace TarrowBackdropMapping
