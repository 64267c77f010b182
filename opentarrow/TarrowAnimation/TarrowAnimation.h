#pragma once

#include <variant>

// How a change moves on screen: a spring given by its response (seconds) and damping
// fraction, or an eased curve over a duration (seconds).
struct TarrowAnimation {
    struct Spring {
        double response = 0.5;
        double dampingFraction = 0.825;
        // How long a new spring blends into one still running, in seconds.
        double blendDuration = 0;
        bool operator==(const Spring&) const = default;
    };
    struct Curve {
        enum class Easing { linear, easeIn, easeOut, easeInOut };
        Easing easing = Easing::easeInOut;
        double duration = 0.35;
        bool operator==(const Curve&) const = default;
    };

    std::variant<Spring, Curve> value;

    static TarrowAnimation spring(double response, double dampingFraction, double blendDuration = 0)
    {
        return TarrowAnimation{Spring{response, dampingFraction, blendDuration}};
    }
    static TarrowAnimation curve(Curve::Easing easing, double duration)
    {
        return TarrowAnimation{Curve{easing, duration}};
    }

    bool operator==(const TarrowAnimation&) const = default;
};
