#pragma once

#include "TarrowKit/App/TarrowStatusSeverity.h"

#include <string>

// The one-line message of the transient status banner. Never stored.
struct TarrowStatus {
    std::string message;
    TarrowStatusSeverity severity = TarrowStatusSeverity::info;

    std::string_view systemImage() const { return ::systemImage(severity); }

    bool operator==(const TarrowStatus&) const = default;
};
