#pragma once

#include "Domain/OrvaneRequest.h"
#include "OrvaneCore/OrvaneOutput.h"

#include <string>
#include <variant>

// What one result slot shows.
struct OrvaneOutputPhase {
    struct Processing {
        OrvaneRequest request;
        std::string partialText;
        bool operator==(const Processing&) const = default;
    };
    struct Result {
        OrvaneOutput output;
        bool operator==(const Result&) const = default;
    };
    struct Failure {
        std::string message;
        OrvaneRequest request;
        bool operator==(const Failure&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };

    std::variant<Processing, Result, Failure, Idle> value;

    bool operator==(const OrvaneOutputPhase&) const = default;
};
