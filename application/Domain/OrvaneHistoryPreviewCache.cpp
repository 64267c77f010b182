#include "Domain/OrvaneHistoryPreviewCache.h"

#include "Domain/MarkdownPlainText.h"

#include <array>
#include <charconv>

namespace {

// The item's identifier, a colon, and the output's generation time in seconds since
// 2001 as the shortest decimal that reads back to the same value.
std::string cacheKey(const Uuid& itemID, Date generatedAt)
{
    std::array<char, 32> number{};
    const auto result =
        std::to_chars(number.data(), number.data() + number.size(), generatedAt.secondsSinceReferenceDate());
    return itemID.uppercaseString() + ":" + std::string(number.data(), result.ptr);
}

} // namespace

namespace OrvaneHistoryPreviewCache {

BoundedTextCache& storage()
{
    static BoundedTextCache cache(countLimit, totalCostLimit);
    return cache;
}

std::string preview(const OrvaneHistoryItem& item)
{
    const auto output = item.latestOutput();
    if (!output) {
        return item.sourceText();
    }
    const auto key = cacheKey(item.id(), output->generatedAt);
    if (auto cached = storage().value(key)) {
        return std::move(*cached);
    }
    auto preview = markdownPlainText(output->text).value_or(output->text);
    storage().insert(key, preview);
    return preview;
}

} // namespace OrvaneHistoryPreviewCache
