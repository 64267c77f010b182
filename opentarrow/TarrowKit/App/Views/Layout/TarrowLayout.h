#pragma once

// The chrome's basic lengths in logical pixels. The chrome views take theirs from
// TarrowChromeMetrics, whose defaults these equal; the expanded width falls back to `width`.
namespace TarrowLayout {
inline constexpr double width = 520;
inline constexpr double edgePadding = 8;
inline constexpr double compactSlotSize = 24;
inline constexpr double topBarHeight = 24;
inline constexpr double breadcrumbMaxWidth = 140;
} // namespace TarrowLayout
