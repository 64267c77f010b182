#pragma once

#include "DoubleCopyKit/CopiedPasteboardPayload.h"

#include <string>
#include <utility>
#include <vector>

inline CopiedPasteboardPayload text(std::string value)
{
    return {CopiedPasteboardPayload::Text{std::move(value)}};
}

inline CopiedPasteboardPayload files(std::vector<std::string> urls)
{
    return {CopiedPasteboardPayload::FileURLs{std::move(urls)}};
}

inline CopiedPasteboardPayload image(std::string bytes, std::string type = "image/png")
{
    return {CopiedPasteboardPayload::ImageData{std::move(bytes), std::move(type)}};
}
