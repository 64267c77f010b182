#pragma once

#include "OrvaneCore/OrvaneAction.h"
#include "Support/DescribedError.h"

#include <variant>

// A generation whose finished answer is blank.
class OrvaneGenerationError : public DescribedError {
public:
    struct EmptyResponse {
        OrvaneAction action;
        bool operator==(const EmptyResponse&) const = default;
    };
    using Reason = std::variant<EmptyResponse>;

    static OrvaneGenerationError emptyResponse(OrvaneAction action)
    {
        return OrvaneGenerationError(EmptyResponse{action}, action == OrvaneAction::translate
                                                                ? "The AI returned an empty translation. Try again."
                                                                : "The AI returned an empty summary. Try again.");
    }

    const Reason& reason() const { return reason_; }
    bool operator==(const OrvaneGenerationError& other) const { return reason_ == other.reason_; }

private:
    OrvaneGenerationError(Reason reason, std::string description)
        : DescribedError(std::move(description)), reason_(reason)
    {
    }

    Reason reason_;
};
