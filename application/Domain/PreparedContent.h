#pragma once

#include "DoubleCopyKit/CopiedContentType.h"

#include <string>
#include <vector>

// Copied files or an image, turned into source text.
struct PreparedContent {
    std::string text;
    // Files left out of `text`, in the order met; empty for an image.
    std::vector<std::string> skippedFileNames;
    CopiedContentType contentType = CopiedContentType::text;

    bool operator==(const PreparedContent&) const = default;
};
