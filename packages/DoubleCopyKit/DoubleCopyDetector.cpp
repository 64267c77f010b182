/*
 * Judges each publication against at most one pending sample and the last observed change count.
 * observe filters in a fixed order (same count, count gone back or no payload, no copy shortcut)
 * before it builds a sample and compares it with the pending one. Each path past the first check
 * records the new count, and then clears, sets or replaces the pending sample.
 */
#include "DoubleCopyKit/DoubleCopyDetector.h"

#include <cstdlib>
#include <utility>

void DoubleCopyDetector::updateThreshold(double threshold)
{
    // Negated so that a threshold that is not a number aborts too.
    if (!(threshold > 0)) {
        std::abort();
    }
    threshold_ = threshold;
}

DoubleCopyDetectionResult DoubleCopyDetector::observe(std::int64_t changeCount, double at,
                                                      const std::optional<CopiedPasteboardPayload>& payload,
                                                      bool isUserInitiatedCopy,
                                                      std::optional<std::int64_t> copyChangeCount)
{
    using Result = DoubleCopyDetectionResult;
    if (changeCount == observedChangeCount_) {
        return {Result::Unchanged{}};
    }
    // Stored before the checks below, so a rejected publication also counts as observed and
    // becomes the base for the next one's mutation class.
    const std::int64_t previousChangeCount = std::exchange(observedChangeCount_, changeCount);

    // Compared rather than subtracted, so that counts far apart cannot overflow.
    if (changeCount < previousChangeCount || !payload) {
        pendingSample_.reset();
        return {Result::Ignored{}};
    }
    if (!isUserInitiatedCopy) {
        pendingSample_.reset();
        return {Result::IgnoredInput{}};
    }

    // The class is single when the copy's own count directly follows the last observed one. With 5
    // observed last, changeCount 8 and copyChangeCount 6 give 6 - 1 == 5, so single; without
    // copyChangeCount, 8 - 1 is 7, so composite.
    DoubleCopyPublicationSample sample{
        .payload = DoubleCopyPayloadIdentity::from(*payload),
        .mutationClass = copyChangeCount.value_or(changeCount) - 1 == previousChangeCount
                             ? PasteboardPublicationMutationClass::single
                             : PasteboardPublicationMutationClass::composite,
        .timestamp = at,
    };
    if (!pendingSample_) {
        pendingSample_ = std::move(sample);
        return {Result::Armed{}};
    }

    const double interval = at - pendingSample_->timestamp;
    // Written so that an interval that is not a number fails too.
    if (!(interval >= 0 && interval <= threshold_)) {
        // The late copy becomes the new first one, so a third copy soon after it can still
        // trigger.
        pendingSample_ = std::move(sample);
        return {Result::Rearmed{interval}};
    }

    const auto& pending = pendingSample_->payload.value;
    const auto& current = sample.payload.value;
    using Identity = DoubleCopyPayloadIdentity;
    const bool bothFiles =
        std::holds_alternative<Identity::Files>(pending) && std::holds_alternative<Identity::Files>(current);
    const bool bothImages =
        std::holds_alternative<Identity::Image>(pending) && std::holds_alternative<Identity::Image>(current);
    // Two file copies or two image copies pair by kind alone; neither their contents nor their
    // mutation classes are compared.
    if (bothFiles || bothImages) {
        pendingSample_.reset();
        return {Result::Triggered{interval}};
    }
    const auto* pendingText = std::get_if<Identity::Text>(&pending);
    const auto* currentText = std::get_if<Identity::Text>(&current);
    if (pendingText && currentText && *pendingText == *currentText) {
        // Read before the reset, which destroys the pending sample that pendingText also points
        // into.
        const bool sameClass = pendingSample_->mutationClass == sample.mutationClass;
        pendingSample_.reset();
        if (sameClass) {
            return {Result::Triggered{interval}};
        }
        return {Result::Suppressed{interval}};
    }
    // Reached within the threshold by differing texts or by payloads of different kinds.
    pendingSample_ = std::move(sample);
    return {Result::Rearmed{interval}};
}
