#pragma once

#include "DoubleCopyKit/DoubleCopyDetectionResult.h"
#include "DoubleCopyKit/DoubleCopyInputEvidence.h"
#include "DoubleCopyKit/PasteboardDiagnosticSnapshot.h"

#include <cstdint>

// One publication handed to the detector, and what the detector concluded.
struct DoubleCopyDetectorDiagnostic {
    double uptime = 0;                    // seconds since boot at the observation
    std::int64_t previousChangeCount = 0; // the count the detector was handed last
    std::int64_t changeCount = 0;
    DoubleCopyDetectionResult detection;
    DoubleCopyInputEvidence inputEvidence;
    PasteboardDiagnosticSnapshot snapshot;

    bool operator==(const DoubleCopyDetectorDiagnostic&) const = default;
};
