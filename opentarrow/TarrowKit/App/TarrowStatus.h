#pragma once

#include "TarrowKit/App/TarrowStatusButton.h"
#include "TarrowKit/App/TarrowStatusSeverity.h"

#include <optional>
#include <string>

// What the transient status banner shows: a message, its severity and at most one button.
// Never stored.
struct TarrowStatus {
    std::string message;
    TarrowStatusSeverity severity = TarrowStatusSeverity::info;
    std::optional<TarrowStatusButton> button;

    std::string_view systemImage() const { return ::systemImage(severity); }

    bool operator==(const TarrowStatus&) const = default;
};
