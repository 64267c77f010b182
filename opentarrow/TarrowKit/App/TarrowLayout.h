#pragma once

// The chrome's basic lengths in logical pixels: the defaults of TarrowChromeMetrics, which the
// chrome views take theirs from, and the expanded width a configuration falls back to.
namespace TarrowLayout {
inline constexpr double width = 520;
inline constexpr double edgePadding = 8;
inline constexpr double compactSlotSize = 24;
inline constexpr double topBarHeight = 24;
inline constexpr double breadcrumbMaxWidth = 140;
} // namespace TarrowLayout
