#pragma once

#include "DoubleCopyKit/DoubleCopyDetectorDiagnostic.h"
#include "DoubleCopyKit/PasteboardMutationDiagnostic.h"

#include <variant>

// A diagnostic report of a double-copy monitor: a raw change of the clipboard, or an
// observation the detector judged. Held in memory only.
struct DoubleCopyDiagnosticEvent {
    std::variant<PasteboardMutationDiagnostic, DoubleCopyDetectorDiagnostic> value;

    bool operator==(const DoubleCopyDiagnosticEvent&) const = default;
};
