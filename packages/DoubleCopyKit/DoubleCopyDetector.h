#pragma once

#include "DoubleCopyKit/CopiedPasteboardPayload.h"
#include "DoubleCopyKit/DoubleCopyDetectionResult.h"
#include "DoubleCopyKit/DoubleCopyPublicationSample.h"

#include <cstdint>
#include <optional>

// Decides, one clipboard publication at a time, whether the person just copied the
// same thing twice within the threshold. A plain value: no timers, no clipboard; its
// owner feeds it every observed publication and serialises the calls.
//
// A double copy needs two observed publications in a row, both with a payload and
// both made with the copy shortcut; any publication observed between them replaces or
// forgets the first. After a trigger or a suppression nothing is pending, so three
// quick copies trigger once and four trigger twice.
class DoubleCopyDetector {
public:
    DoubleCopyDetector(std::int64_t initialChangeCount, double threshold)
        : threshold_(threshold), observedChangeCount_(initialChangeCount)
    {
    }

    double threshold() const { return threshold_; }
    std::int64_t observedChangeCount() const { return observedChangeCount_; }
    const std::optional<DoubleCopyPublicationSample>& pendingSample() const { return pendingSample_; }

    // Keeps the pending copy, which is then judged against the new threshold. Aborts on
    // a value of zero or less.
    void updateThreshold(double threshold);

    bool requiresInspection(std::int64_t changeCount) const { return changeCount != observedChangeCount_; }

    // `at` is the observation time in seconds of system uptime; the interval between
    // two copies is measured between observation times, both ends inclusive. A copy made as
    // publication `copyChangeCount`, which those after it up to `changeCount` only offered
    // again (a clipboard manager's re-offers), is one publication.
    DoubleCopyDetectionResult observe(std::int64_t changeCount, double at,
                                      const std::optional<CopiedPasteboardPayload>& payload, bool isUserInitiatedCopy,
                                      std::optional<std::int64_t> copyChangeCount = std::nullopt);

    // observe(...), reduced to whether it triggered. (`register` is a C++ keyword.)
    bool register_(std::int64_t changeCount, double at, const std::optional<CopiedPasteboardPayload>& payload,
                   bool isUserInitiatedCopy)
    {
        return observe(changeCount, at, payload, isUserInitiatedCopy).isTrigger();
    }

    // Publication `changeCount` made no copy of its own (a clipboard manager set the last copy
    // again): it counts as observed, and nothing else changes.
    void passOver(std::int64_t changeCount) { observedChangeCount_ = changeCount; }
    // Forgets the pending copy; threshold and observed change count stay.
    void reset() { pendingSample_.reset(); }

private:
    double threshold_;
    std::int64_t observedChangeCount_;
    std::optional<DoubleCopyPublicationSample> pendingSample_;
};
