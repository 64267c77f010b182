#pragma once

#include <optional>
#include <string>

// Which ends of an update cycle the person is told of as a failure. The updater reports
// a check that found nothing without an error, so every error counts.
class UpdateCycleErrorPolicy {
public:
    static bool shouldPresentFailure(const std::optional<std::string>& error) { return error.has_value(); }
};
