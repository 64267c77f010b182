#pragma once

#include "Services/PreparedImagePayload.h"

#include <cstdint>
#include <string_view>

// Bounds and normalises an image before it goes to an AI provider: refuses empty or
// oversized input, passes a small enough PNG or JPEG that decodes through byte for byte,
// and otherwise decodes it (orientation applied, never enlarged) to at most
// `maximumPixelDimension` on its longest side and re-encodes it as PNG or JPEG. Type
// identifiers are MIME types. Blocking: call it off the main thread. Failures are
// ImagePayloadPreparationError.
class ImagePayloadPreprocessor {
public:
    ImagePayloadPreprocessor(std::int64_t maximumInputBytes, std::int64_t maximumOutputBytes, int maximumPixelDimension,
                             double jpegCompressionQuality)
        : maximumInputBytes_(maximumInputBytes), maximumOutputBytes_(maximumOutputBytes),
          maximumPixelDimension_(maximumPixelDimension), jpegCompressionQuality_(jpegCompressionQuality)
    {
    }

    // The application's bounds: 64 MiB in, 8 MiB out, 1568 pixels, JPEG quality 0.85.
    static ImagePayloadPreprocessor standard() { return ImagePayloadPreprocessor(67'108'864, 8'388'608, 1568, 0.85); }

    std::int64_t maximumInputBytes() const { return maximumInputBytes_; }
    std::int64_t maximumOutputBytes() const { return maximumOutputBytes_; }
    int maximumPixelDimension() const { return maximumPixelDimension_; }
    double jpegCompressionQuality() const { return jpegCompressionQuality_; }

    PreparedImagePayload prepare(std::string_view bytes, std::string_view declaredTypeIdentifier) const;

private:
    std::int64_t maximumInputBytes_;
    std::int64_t maximumOutputBytes_;
    int maximumPixelDimension_;
    double jpegCompressionQuality_;
};
