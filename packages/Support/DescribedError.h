#pragma once

#include <exception>
#include <string>

// The base of every error the system reports: its description is the sentence a
// person reads. Cancellation is not one of these (see CancellationError).
class DescribedError : public std::exception {
public:
    explicit DescribedError(std::string description) : description_(std::move(description)) {}

    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string description_;
};
