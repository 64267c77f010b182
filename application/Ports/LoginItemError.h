#pragma once

#include "Support/DescribedError.h"

#include <cstring>

// A failed registration or removal of the login item, described as the system words
// the reason.
class LoginItemError : public DescribedError {
public:
    explicit LoginItemError(int errorNumber) : DescribedError(std::strerror(errorNumber)), errorNumber_(errorNumber) {}

    int errorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};
