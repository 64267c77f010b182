/*
 * Builds history records with fixed contents, so that a test states little more than the dates and
 * texts it is about. The metadata builders feed summaryAt and translationAt, and the outputs these
 * return go into itemAt, which adds the copied text and its metadata. The kind of prompt
 * preferences decides whether an output counts as a summary or a translation.
 */
#pragma once

#include "OrvaneCore/OrvaneHistoryItem.h"

#include <string>

// Small builders for history records in tests. Dates are seconds since 1970.
inline OrvaneGenerationMetadata summaryMetadata(std::string model = "gpt-5.4")
{
    return OrvaneGenerationMetadata{
        .providerIdentifier = "openAI",
        .authMethodIdentifier = "apiKey",
        .modelIdentifier = std::move(model),
        .promptVersion = 5,
        .promptPreferences = {SummaryPromptPreferences{SummaryPromptLength::short_, "source", ""}},
    };
}

inline OrvaneGenerationMetadata translationMetadata(std::string targetLanguage = "English")
{
    return OrvaneGenerationMetadata{
        .providerIdentifier = "openRouter",
        .authMethodIdentifier = std::nullopt,
        .modelIdentifier = std::nullopt,
        .promptVersion = 4,
        .promptPreferences = {TranslationPromptPreferences{std::move(targetLanguage)}},
    };
}

inline OrvaneOutput summaryAt(double seconds, std::string text = "A summary.")
{
    return OrvaneOutput{std::move(text), summaryMetadata(), Date{seconds}};
}

inline OrvaneOutput translationAt(double seconds, std::string text = "A translation.")
{
    return OrvaneOutput{std::move(text), translationMetadata(), Date{seconds}};
}

inline CopyMetadata plainTextMetadata()
{
    return CopyMetadata{
        .sourceApplication = CopySourceApplication{"org.example.Editor", "Editor",
                                                   CopySourceApplication::Resolution::explicitPasteboardMetadata},
        .contentType = CopiedContentType::text,
    };
}

inline Uuid uuid(const char* text)
{
    // The text must be a valid UUID, because the parse result is dereferenced without a check.
    return *Uuid::parse(text);
}

// The identifier is random unless given, so tests that compare two separately built items, or the
// written text, pass a fixed one.
inline OrvaneHistoryItem itemAt(double createdAt, std::vector<OrvaneOutput> outputs = {},
                                std::optional<double> updatedAt = std::nullopt, Uuid id = Uuid::random())
{
    return OrvaneHistoryItem(id, "Copied text", plainTextMetadata(), std::move(outputs), Date{createdAt},
                             updatedAt ? std::optional(Date{*updatedAt}) : std::nullopt);
}
