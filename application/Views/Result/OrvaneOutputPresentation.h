#pragma once

#include "Domain/OrvaneOutputPhase.h"
#include "Support/SharedText.h"

#include <optional>
#include <string>

// What the output view gets for one phase of the selected action: the finished output's text,
// or the streamed text once it holds more than blanks (handed on untrimmed, following on).
struct OrvaneOutputPresentation {
    SharedText text;
    std::optional<OrvaneOutput> output;
    bool startsFollowingLatest = false;

    bool operator==(const OrvaneOutputPresentation&) const = default;

    // None while nothing visible has arrived, for a failure and when idle.
    static std::optional<OrvaneOutputPresentation> of(const OrvaneOutputPhase& phase);
    // Whether the phase still waits for its first visible text: idle, or processing with blanks.
    static bool isWaitingForFirstToken(const OrvaneOutputPhase& phase);
};
