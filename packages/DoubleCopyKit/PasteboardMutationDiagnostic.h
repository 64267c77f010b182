#pragma once

#include "DoubleCopyKit/DoubleCopyInputEvidence.h"
#include "DoubleCopyKit/PasteboardDiagnosticSnapshot.h"

#include <cstdint>

// One change of the clipboard's change count, caught by the fast raw capture.
struct PasteboardMutationDiagnostic {
    double uptime = 0;                    // seconds since boot when the change was seen
    std::int64_t previousChangeCount = 0; // the count the raw capture saw last
    std::int64_t changeCount = 0;
    DoubleCopyInputEvidence inputEvidence;
    PasteboardDiagnosticSnapshot snapshot;

    bool operator==(const PasteboardMutationDiagnostic&) const = default;
};
