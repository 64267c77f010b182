#include "linux/InputActivity.h"

#include <algorithm>
#include <chrono>

InputActivity::InputActivity(const Clock& clock) : clock_(clock) {}

void InputActivity::idled()
{
    phase_ = Phase::idle;
    lastInput_ = clock_.now() + -idleTimeout;
}

void InputActivity::resumed()
{
    // A resumed without an idled before it (a source that reports activity at once) starts
    // activity too; a second one in a row changes nothing.
    if (phase_ == Phase::active) {
        return;
    }
    phase_ = Phase::active;
    lastInput_ = clock_.now();
}

bool InputActivity::inputIsRecent() const
{
    return phase_ == Phase::active && clock_.now() - lastInput_ <= freshActivity;
}

std::optional<double> InputActivity::secondsSinceLastInput() const
{
    if (phase_ == Phase::unknown) {
        return std::nullopt;
    }
    return std::max(0.0, std::chrono::duration<double>(clock_.now() - lastInput_).count());
}
