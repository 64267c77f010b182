#pragma once

#include "DoubleCopyKit/CopyMetadata.h"
#include "OrvaneCore/SummaryPromptComposer.h"
#include "OrvaneCore/TranslationPromptComposer.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline CopyMetadata copiedFrom(std::optional<CopySourceApplication> application,
                               CopiedContentType type = CopiedContentType::text)
{
    return CopyMetadata{.sourceApplication = std::move(application), .contentType = type};
}

inline SummaryPromptPreferences shortSummaryIn(std::string language, std::string additionalInstructions = "")
{
    return SummaryPromptPreferences{.length = SummaryPromptLength::short_,
                                    .language = std::move(language),
                                    .additionalInstructions = std::move(additionalInstructions)};
}

// The parsed input of both composers for one source: what they share must come out alike.
inline std::vector<std::pair<std::string, nlohmann::json>> bothPayloads(std::string_view sourceText,
                                                                        const CopyMetadata& metadata)
{
    return {
        {"summary",
         nlohmann::json::parse(SummaryPromptComposer::compose(sourceText, metadata, shortSummaryIn("source")).input)},
        {"translation",
         nlohmann::json::parse(
             TranslationPromptComposer::compose(sourceText, metadata, TranslationPromptPreferences{"English"}).input)},
    };
}
