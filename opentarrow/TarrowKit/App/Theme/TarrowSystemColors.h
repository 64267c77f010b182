#pragma once

#include "TarrowKit/App/Theme/TarrowSchemeColor.h"

// The desktop's semantic colours, light and dark: green for success, orange for warnings, red for
// destructive actions and a faint grey fill behind small controls.
namespace TarrowSystemColors {

inline const TarrowSchemeColor green{QColor(0x2E, 0xA8, 0x4F), QColor(0x3D, 0xC9, 0x66)};
inline const TarrowSchemeColor orange{QColor(0xFF, 0x95, 0x00), QColor(0xFF, 0x9F, 0x0A)};
inline const TarrowSchemeColor red{QColor(0xFF, 0x3B, 0x30), QColor(0xFF, 0x45, 0x3A)};
inline const TarrowSchemeColor controlFill{QColor(0x78, 0x78, 0x80, 0x1C), QColor(0x78, 0x78, 0x80, 0x36)};

} // namespace TarrowSystemColors
