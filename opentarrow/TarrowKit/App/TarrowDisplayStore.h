#pragma once

#include "TarrowKit/App/TarrowDisplayPreference.h"

// Reads the stored display document, "opentarrow.display.v1".
namespace TarrowDisplayStore {

inline constexpr const char* key = "opentarrow.display.v1";

// The stored preference, or `fallback` when nothing readable is stored.
TarrowDisplayPreference load(const TarrowDisplayPreference& fallback);

} // namespace TarrowDisplayStore
