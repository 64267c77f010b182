#pragma once

#include "DoubleCopyKit/CopiedPasteboardPayload.h"
#include "DoubleCopyKit/CopySourceApplication.h"

#include <optional>

// A recognised double copy: what was copied and where it came from.
struct DoubleCopyEvent {
    CopiedPasteboardPayload payload;
    std::optional<CopySourceApplication> sourceApplication;

    bool operator==(const DoubleCopyEvent&) const = default;
};
