#pragma once

#include <cstdint>
#include <string_view>

// The fixed texts of the call that turns a copied image into text ("## Visual
// description" and "## Visible text") before it is summarized or translated. The user
// message is userPrompt followed by the image itself.
struct ImagePreparationPrompt {
    ImagePreparationPrompt() = delete;

    static constexpr std::int64_t currentVersion = 1;
    static const std::string_view systemInstructions;
    static constexpr std::string_view userPrompt = "Create the reusable visual and text representation of this image.";
};
