#pragma once

#include "Support/DescribedError.h"

#include <variant>

// A page reference that holds no usable page ID.
class NotionPageIDError : public DescribedError {
public:
    struct InvalidReference {
        bool operator==(const InvalidReference&) const = default;
    };
    using Reason = std::variant<InvalidReference>;

    static NotionPageIDError invalidReference() { return NotionPageIDError(InvalidReference{}); }

    const Reason& reason() const { return reason_; }

    bool operator==(const NotionPageIDError& other) const { return reason_ == other.reason_; }

private:
    explicit NotionPageIDError(Reason reason)
        : DescribedError("Paste a valid Notion page URL or page ID."), reason_(reason)
    {
    }

    Reason reason_;
};
