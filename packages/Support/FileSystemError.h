#pragma once

#include "Support/DescribedError.h"

#include <cstring>
#include <string>

// A failed file operation: what was attempted, on which path, and the system's reason.
class FileSystemError : public DescribedError {
public:
    FileSystemError(const std::string& operation, const std::string& path, int errorNumber)
        : DescribedError("Could not " + operation + " \u201c" + path + "\u201d: " + std::strerror(errorNumber) + "."),
          errorNumber_(errorNumber)
    {
    }

    int errorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};
