#pragma once

// The pages of the setup flow, in order.
enum class OnboardingStep { welcome, hotkey, ai, action, tryIt };
