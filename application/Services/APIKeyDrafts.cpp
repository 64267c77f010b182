/*
 * Reads and changes unsaved key drafts held in one published map; a change assigns a whole map
 * rather than editing it in place.
 */
#include "Services/APIKeyDrafts.h"

#include "Support/UnicodeText.h"

std::string APIKeyDrafts::text(AIProvider provider) const
{
    const auto found = texts().find(provider);
    return found == texts().end() ? std::string() : found->second;
}

bool APIKeyDrafts::hasNonBlankText(AIProvider provider) const
{
    return !trimmingWhitespaceAndNewlines(text(provider)).empty();
}

void APIKeyDrafts::set(AIProvider provider, std::string text)
{
    auto drafts = texts();
    drafts.insert_or_assign(provider, std::move(text));
    texts = std::move(drafts);
}

void APIKeyDrafts::clearIfUnchanged(AIProvider provider, const std::string& typed)
{
    // A missing draft reads as empty, so an empty `typed` matches it and stores an empty entry.
    if (text(provider) == typed) {
        set(provider, std::string());
    }
}

void APIKeyDrafts::discardAll() { texts = std::map<AIProvider, std::string>{}; }
