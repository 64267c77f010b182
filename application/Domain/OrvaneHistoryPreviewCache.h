#pragma once

#include "Domain/BoundedTextCache.h"
#include "OrvaneCore/OrvaneHistoryItem.h"

#include <cstddef>
#include <string>

// The plain-text previews of the history list's rows, kept process-wide so that scrolling
// does not parse Markdown again. A preview is the plain text of the item's latest output
// (its Markdown text unchanged when the parser fails), or the item's source text when it
// has no output. Safe to use from any thread.
namespace OrvaneHistoryPreviewCache {

constexpr std::size_t countLimit = 500;
constexpr std::size_t totalCostLimit = 4'194'304; // UTF-8 bytes

std::string preview(const OrvaneHistoryItem& item);

// The shared cache, keyed by item and output generation time: a new output brings a new
// key, and the older output's entry stays until the cache drops it.
BoundedTextCache& storage();

} // namespace OrvaneHistoryPreviewCache
