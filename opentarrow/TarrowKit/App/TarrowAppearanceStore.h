#pragma once

#include "TarrowKit/App/TarrowAppearancePreferences.h"

// Reads the stored appearance document, "opentarrow.appearance.v1".
namespace TarrowAppearanceStore {

inline constexpr const char* key = "opentarrow.appearance.v1";

// The stored preferences, or `fallback` whole when nothing readable is stored.
TarrowAppearancePreferences load(const TarrowAppearancePreferences& fallback);

} // namespace TarrowAppearanceStore
