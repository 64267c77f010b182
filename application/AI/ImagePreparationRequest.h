#pragma once

#include "OrvaneCore/OrvaneGenerationMetadata.h"

#include <string>

// One image to turn into source text: the image as a data URL, and the connection and
// preferences of the request it is prepared for.
struct ImagePreparationRequest {
    std::string imageDataURL;
    OrvaneGenerationMetadata generationMetadata;

    bool operator==(const ImagePreparationRequest&) const = default;
};
