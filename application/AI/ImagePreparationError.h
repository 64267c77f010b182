#pragma once

#include "Support/DescribedError.h"

#include <variant>

// An image preparation that gave nothing to work with.
class ImagePreparationError : public DescribedError {
public:
    struct EmptyResponse {
        bool operator==(const EmptyResponse&) const = default;
    };
    using Reason = std::variant<EmptyResponse>;

    static ImagePreparationError emptyResponse()
    {
        return ImagePreparationError(EmptyResponse{}, "The AI returned no usable content from the image. Try again.");
    }

    const Reason& reason() const { return reason_; }
    bool operator==(const ImagePreparationError& other) const { return reason_ == other.reason_; }

private:
    ImagePreparationError(Reason reason, std::string description)
        : DescribedError(std::move(description)), reason_(reason)
    {
    }

    Reason reason_;
};
