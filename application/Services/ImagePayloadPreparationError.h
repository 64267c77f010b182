#pragma once

#include "Support/DescribedError.h"

#include <cstdint>
#include <string>
#include <variant>

// Why an image cannot go to an AI provider.
class ImagePayloadPreparationError : public DescribedError {
public:
    struct InputTooLarge {
        std::int64_t maximumBytes;
        bool operator==(const InputTooLarge&) const = default;
    };
    struct EmptyData {
        bool operator==(const EmptyData&) const = default;
    };
    // Not an image that can be decoded, no usable pixel size, or no scaled image.
    struct InvalidImage {
        bool operator==(const InvalidImage&) const = default;
    };
    // Re-encoding failed, or its result is over the output limit.
    struct EncodingFailed {
        bool operator==(const EncodingFailed&) const = default;
    };
    using Reason = std::variant<InputTooLarge, EmptyData, InvalidImage, EncodingFailed>;

    static ImagePayloadPreparationError inputTooLarge(std::int64_t maximumBytes)
    {
        return ImagePayloadPreparationError(InputTooLarge{maximumBytes}, "The copied image is larger than "
                                                                             + std::to_string(maximumBytes / 1'048'576)
                                                                             + " MB.");
    }
    static ImagePayloadPreparationError emptyData()
    {
        return ImagePayloadPreparationError(EmptyData{}, "The copied image could not be decoded.");
    }
    static ImagePayloadPreparationError invalidImage()
    {
        return ImagePayloadPreparationError(InvalidImage{}, "The copied image could not be decoded.");
    }
    static ImagePayloadPreparationError encodingFailed()
    {
        return ImagePayloadPreparationError(EncodingFailed{},
                                            "The copied image could not be prepared for the AI provider.");
    }

    const Reason& reason() const { return reason_; }
    bool operator==(const ImagePayloadPreparationError& other) const { return reason_ == other.reason_; }

private:
    ImagePayloadPreparationError(Reason reason, std::string description)
        : DescribedError(std::move(description)), reason_(reason)
    {
    }

    Reason reason_;
};
