#pragma once

#include "Support/Date.h"
#include "Support/Uuid.h"
#include "TarrowKit/TarrowFeedback.h"

#include <QColor>

#include <cmath>
#include <cstdint>
#include <limits>

// One play of a feedback effect. Progress is measured from startedAt.
struct TarrowFeedbackEvent {
    // Fresh for every request.
    Uuid id;
    // When the play starts: the request, or the replay of a request deferred while hidden.
    Date startedAt;
    TarrowFeedback effect = TarrowFeedback::shimmer;
    // Seconds: the play, or one cycle when it repeats.
    double duration = 0;
    QColor tint;
    // Whether the desktop's reduced-motion setting selects the plain glow.
    bool respectsReduceMotion = true;
    // Cycles until replaced or cleared.
    bool repeats = false;

    // Finite, above zero and not above the longest wait a 64-bit count of nanoseconds can hold.
    static bool isPlayable(double duration)
    {
        return std::isfinite(duration) && duration > 0 && duration <= maximumPlayableDuration;
    }
    bool hasPlayableDuration() const { return isPlayable(duration); }

    bool operator==(const TarrowFeedbackEvent&) const = default;

private:
    static constexpr double maximumPlayableDuration =
        static_cast<double>(std::numeric_limits<std::uint64_t>::max()) / 1'000'000'000.0;
};
