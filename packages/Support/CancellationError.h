#pragma once

#include <exception>

// Thrown where cancelled work stops. It travels through every layer unchanged and is
// never turned into a failure a person sees.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};
