#pragma once

#include "Domain/OrvaneRequest.h"

#include <string>
#include <variant>

// The state of a result slot with a running or failed generation. A slot whose
// generation completed or was cancelled has none.
struct OrvaneGenerationState {
    struct Processing {
        OrvaneRequest request;
        std::string partialText;
        bool operator==(const Processing&) const = default;
    };
    struct Failure {
        std::string message;
        OrvaneRequest request;
        bool operator==(const Failure&) const = default;
    };

    std::variant<Processing, Failure> value;

    bool operator==(const OrvaneGenerationState&) const = default;
};
