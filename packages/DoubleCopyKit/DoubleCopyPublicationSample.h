#pragma once

#include "DoubleCopyKit/DoubleCopyPayloadIdentity.h"
#include "DoubleCopyKit/PasteboardPublicationMutationClass.h"

// One observed copy as the detector remembers it: what was copied, how the change
// count moved to it, and when it was observed (seconds of system uptime).
struct DoubleCopyPublicationSample {
    DoubleCopyPayloadIdentity payload;
    PasteboardPublicationMutationClass mutationClass = PasteboardPublicationMutationClass::single;
    double timestamp = 0;

    bool operator==(const DoubleCopyPublicationSample&) const = default;
};
