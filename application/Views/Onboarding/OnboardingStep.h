#pragma once

// The pages of the setup flow, in order; the raw values are the steps' positions.
enum class OnboardingStep { welcome = 0, hotkey = 1, ai = 2, action = 3, tryIt = 4 };

constexpr int rawValue(OnboardingStep step)
{
    return static_cast<int>(step);
}
