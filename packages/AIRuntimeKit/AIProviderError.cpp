#include "AIRuntimeKit/AIProviderError.h"

#include "Support/Overloaded.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Whole seconds below a minute, otherwise whole minutes, both rounded up and never 0:
// "1 second", "45 seconds", "2 minutes". A delay too long to count (or not a number
// at all, which counts as no delay) reads as the longest or shortest countable one.
std::string delayText(double retryAfter)
{
    constexpr auto longest = std::numeric_limits<std::int64_t>::max();
    const double rounded = std::ceil(retryAfter);
    std::int64_t seconds = 1;
    // 2^63 exactly: every double below it converts without overflow.
    if (rounded >= static_cast<double>(longest)) {
        seconds = longest;
    } else if (rounded > 1) {
        seconds = static_cast<std::int64_t>(rounded);
    }
    std::int64_t count = seconds;
    std::string unit = " second";
    if (seconds >= 60) {
        count = seconds / 60 + (seconds % 60 == 0 ? 0 : 1);
        unit = " minute";
    }
    return std::to_string(count) + unit + (count == 1 ? "" : "s");
}

std::string describe(const AIProviderError::Reason& reason)
{
    return std::visit(
        Overloaded{
            [](const AIProviderError::InvalidRequest& error) { return error.message; },
            [](const AIProviderError::UnsupportedCapability& error) {
                return error.provider + " does not support " + error.capability + ".";
            },
            [](const AIProviderError::IncompleteResponse& error) {
                return error.provider + " ended the response before reporting completion.";
            },
            [](const AIProviderError::AuthenticationRequired& error) {
                return "Authentication is required for " + error.provider + ".";
            },
            [](const AIProviderError::RateLimited& error) {
                if (!error.retryAfter) {
                    return error.provider + " is rate limited. Try again after the limit resets.";
                }
                return error.provider + " is rate limited. Try again in " + delayText(*error.retryAfter) + ".";
            },
            [](const AIProviderError::Unreachable& error) {
                return error.provider + " could not be reached. Check the connection and try again.";
            },
            [](const AIProviderError::RequestFailed& error) { return error.provider + ": " + error.message; },
            [](const AIProviderError::UnsupportedProvider&) {
                return std::string("The selected AI provider is not available.");
            },
        },
        reason);
}

} // namespace

AIProviderError::AIProviderError(Reason reason) : DescribedError(describe(reason)), reason_(std::move(reason)) {}
