#pragma once

#include "Domain/OrvaneTriggerPhase.h"

#include <optional>
#include <variant>

// What the try-it step makes of the trigger phases it sees while it shows: a preparing or
// processing phase starts a trial (working, not completed); a result or a failure ends it, but
// only once a trial was seen starting during this visit, so an outcome already on the panel
// changes nothing; idle changes nothing.
class TryItTrial {
public:
    enum class State { waiting, working, success, failure };

    State state() const { return state_; }
    bool observedTrialStart() const { return observedTrialStart_; }

    // The new value of the flow's "trial completed", when this phase changes it.
    std::optional<bool> handle(const OrvaneTriggerPhase& phase)
    {
        if (std::holds_alternative<OrvaneTriggerPhase::Preparing>(phase.value)
            || std::holds_alternative<OrvaneTriggerPhase::Processing>(phase.value)) {
            observedTrialStart_ = true;
            state_ = State::working;
            return false;
        }
        if (!observedTrialStart_) {
            return std::nullopt;
        }
        if (std::holds_alternative<OrvaneTriggerPhase::Result>(phase.value)) {
            state_ = State::success;
            return true;
        }
        if (std::holds_alternative<OrvaneTriggerPhase::Failure>(phase.value)) {
            state_ = State::failure;
            return false;
        }
        return std::nullopt;
    }

private:
    State state_ = State::waiting;
    bool observedTrialStart_ = false;
};
