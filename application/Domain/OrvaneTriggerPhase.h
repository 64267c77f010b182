#pragma once

#include "Domain/OrvaneOutputKey.h"
#include "OrvaneCore/OrvaneAction.h"

#include <variant>

// What the latest trigger is doing, as the compact panel reports it.
struct OrvaneTriggerPhase {
    // Copied files or an image are being turned into text; no history item exists yet.
    struct Preparing {
        OrvaneAction action;
        bool operator==(const Preparing&) const = default;
    };
    struct Processing {
        OrvaneOutputKey key;
        bool operator==(const Processing&) const = default;
    };
    struct Result {
        OrvaneOutputKey key;
        bool operator==(const Result&) const = default;
    };
    struct Failure {
        OrvaneOutputKey key;
        bool operator==(const Failure&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };

    std::variant<Preparing, Processing, Result, Failure, Idle> value = Idle{};

    bool operator==(const OrvaneTriggerPhase&) const = default;
};
