/*
 * Builds the three kinds of clipboard payload from plain strings for the tests that include it,
 * moving each argument into the payload so that callers can pass temporaries.
 */
#pragma once

#include "DoubleCopyKit/CopiedPasteboardPayload.h"

#include <string>
#include <utility>
#include <vector>

inline CopiedPasteboardPayload textPayload(std::string value)
{
    return {CopiedPasteboardPayload::Text{std::move(value)}};
}

inline CopiedPasteboardPayload filesPayload(std::vector<std::string> urls)
{
    return {CopiedPasteboardPayload::FileURLs{std::move(urls)}};
}

inline CopiedPasteboardPayload imagePayload(std::string bytes, std::string type = "image/png")
{
    return {CopiedPasteboardPayload::ImageData{std::move(bytes), std::move(type)}};
}
