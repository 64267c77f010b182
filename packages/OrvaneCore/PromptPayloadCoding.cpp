// The prompt payloads' records, their JSON members and the payload writer.
#include "OrvaneCore/PromptEncodingError.h"
#include "OrvaneCore/PromptPayloadEncoder.h"
#include "OrvaneCore/PromptSource.h"
#include "OrvaneCore/PromptSourceApplication.h"
#include "OrvaneCore/SummaryPromptPayload.h"
#include "OrvaneCore/TranslationPromptPayload.h"

#include "Support/JsonEncodingError.h"
#include "Support/JsonStyle.h"

#include <nlohmann/json.hpp>

// An application with only a bundle identifier yields that identifier twice, as the name and as
// the bundle identifier, because displayName falls back to it.
PromptSourceApplication PromptSourceApplication::from(const std::optional<CopySourceApplication>& application)
{
    if (!application) {
        return {};
    }
    return PromptSourceApplication{
        .name = application->displayName(),
        .bundleIdentifier = application->bundleIdentifier,
        .resolution = std::string(rawValue(application->resolution)),
    };
}

nlohmann::json PromptSourceApplication::toJson() const
{
    // Starts as an explicit object because a default json value is null: with no member set, the
    // payload must show {} and not null.
    nlohmann::json object = nlohmann::json::object();
    if (bundleIdentifier) {
        object["bundle_identifier"] = *bundleIdentifier;
    }
    if (name) {
        object["name"] = *name;
    }
    if (resolution) {
        object["resolution"] = *resolution;
    }
    return object;
}

std::string_view PromptSource::payloadContentType(CopiedContentType type)
{
    // There is no default label, so a compiler can warn when a new content type is not handled;
    // the return after the switch covers values outside the enumerators.
    switch (type) {
    case CopiedContentType::text:
    case CopiedContentType::phoneNumber:
    case CopiedContentType::email: return "text";
    case CopiedContentType::link: return "link";
    case CopiedContentType::image: return "image";
    }
    return "text";
}

PromptSource PromptSource::from(std::string_view sourceText, const CopyMetadata& metadata)
{
    // The text is copied without a check of its bytes, so invalid UTF-8 shows up only when the
    // payload is written.
    return PromptSource{
        .text = std::string(sourceText),
        .contentType = std::string(payloadContentType(metadata.contentType)),
        .application = PromptSourceApplication::from(metadata.sourceApplication),
    };
}

nlohmann::json PromptSource::toJson() const
{
    return {{"application", application.toJson()}, {"content_type", contentType}, {"text", text}};
}

nlohmann::json SummaryPromptPayload::Preferences::toJson() const
{
    nlohmann::json object = {{"language", language}, {"length", rawValue(length)}};
    // Absent instructions leave the member out altogether, since a null would still appear in the
    // payload.
    if (additionalInstructions) {
        object["additional_instructions"] = *additionalInstructions;
    }
    return object;
}

nlohmann::json SummaryPromptPayload::toJson() const
{
    return {{"source", source.toJson()}, {"task", task}, {"user_preferences", userPreferences.toJson()}};
}

nlohmann::json TranslationPromptPayload::Preferences::toJson() const
{
    // The double braces matter: one pair of strings inside an outer list becomes an object with
    // one member, while a single pair of braces would make an array of two strings.
    return {{"target_language", targetLanguage}};
}

nlohmann::json TranslationPromptPayload::toJson() const
{
    return {{"source", source.toJson()}, {"task", task}, {"user_preferences", userPreferences.toJson()}};
}

std::string PromptPayloadEncoder::encode(const nlohmann::json& payload)
{
    try {
        // Only the encoding error is translated, so callers deal with a prompt error and not with
        // a JSON one; other exceptions pass through unchanged.
        return prettySortedJson(payload);
    } catch (const JsonEncodingError&) {
        // Text that is not valid UTF-8 is the one thing the payload style refuses.
        throw PromptEncodingError::invalidUTF8();
    }
}
