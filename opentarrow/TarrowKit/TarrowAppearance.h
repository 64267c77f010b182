#pragma once

// The palette the panel window draws its chrome with when the host overrides the desktop's.
enum class TarrowAppearance { light, dark };
