#pragma once

#include "Support/DescribedError.h"

#include <variant>

// Why a prompt payload could not be written as text.
class PromptEncodingError : public DescribedError {
public:
    // The payload holds bytes that are not valid UTF-8 text.
    struct InvalidUTF8 {
        bool operator==(const InvalidUTF8&) const = default;
    };

    static PromptEncodingError invalidUTF8() { return PromptEncodingError(InvalidUTF8{}); }

    const std::variant<InvalidUTF8>& reason() const { return reason_; }

private:
    explicit PromptEncodingError(InvalidUTF8 reason)
        : DescribedError("The prompt could not be written because its text is not valid UTF-8."), reason_(reason)
    {
    }

    std::variant<InvalidUTF8> reason_;
};
