#pragma once

// What a window's controls share beyond the theme's colours and type.
struct TarrowThemeMetrics {
    // How strongly a disabled control is drawn.
    static constexpr double disabledControlOpacity = 0.45;
};
