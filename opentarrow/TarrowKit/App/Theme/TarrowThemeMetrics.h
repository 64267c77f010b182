#pragma once

// The few lengths a window's controls share, in logical pixels.
struct TarrowThemeMetrics {
    // How strongly a disabled control is drawn.
    static constexpr double disabledControlOpacity = 0.45;

    double controlCornerRadius = 6;
    double focusRingWidth = 2;
    double hairlineWidth = 1;

    bool operator==(const TarrowThemeMetrics&) const = default;
};
