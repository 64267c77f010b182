// The history file's coding of the shared records: keys named after the fields,
// dates as milliseconds since 1970, optional values left out when absent.
#include "OrvaneCore/OrvaneGenerationMetadata.h"
#include "OrvaneCore/OrvaneHistoryItem.h"
#include "OrvaneCore/OrvaneOutput.h"
#include "OrvaneCore/OrvanePromptPreferences.h"

#include "Support/JsonDecodingError.h"
#include "Support/JsonFields.h"
#include "Support/JsonStyle.h"

#include <nlohmann/json.hpp>

// The length goes out as its raw value and fromJson maps it back, so a changed raw value no longer
// matches files already written.
nlohmann::json SummaryPromptPreferences::toJson() const
{
    return {{"additionalInstructions", additionalInstructions}, {"language", language}, {"length", rawValue(length)}};
}

SummaryPromptPreferences SummaryPromptPreferences::fromJson(const nlohmann::json& object)
{
    requireJsonObject(object, "summary preferences");
    return SummaryPromptPreferences{
        .length = requiredJsonRawValue<SummaryPromptLength>(object, "length"),
        .language = requiredJsonString(object, "language"),
        .additionalInstructions = requiredJsonString(object, "additionalInstructions"),
    };
}

nlohmann::json TranslationPromptPreferences::toJson() const
{
    // The outer braces form a list holding one key and value pair, which nlohmann reads as an
    // object. With a single pair of braces the result would be an array of two strings.
    return {{"targetLanguage", targetLanguage}};
}

TranslationPromptPreferences TranslationPromptPreferences::fromJson(const nlohmann::json& object)
{
    requireJsonObject(object, "translation preferences");
    return TranslationPromptPreferences{.targetLanguage = requiredJsonString(object, "targetLanguage")};
}

// Writes the action beside the one payload that belongs to it; a summary gives "action" and
// "summary" and no "translation" key. The payload key follows the alternative held in value, while
// "action" comes from action(). Reading selects the payload by "action", so the two must agree.
nlohmann::json OrvanePromptPreferences::toJson() const
{
    nlohmann::json object = {{"action", rawValue(action())}};
    if (const auto* summary = std::get_if<SummaryPromptPreferences>(&value)) {
        object["summary"] = summary->toJson();
    } else {
        // Relies on value having just two alternatives: with a third one held, std::get would
        // throw here.
        object["translation"] = std::get<TranslationPromptPreferences>(value).toJson();
    }
    return object;
}

// Reads the action first, since it decides which payload key is required. A payload stored under
// the other key is not looked at.
OrvanePromptPreferences OrvanePromptPreferences::fromJson(const nlohmann::json& object)
{
    requireJsonObject(object, "prompt preferences");
    switch (requiredJsonRawValue<OrvaneAction>(object, "action")) {
    case OrvaneAction::summarize: return {SummaryPromptPreferences::fromJson(requiredJsonObject(object, "summary"))};
    case OrvaneAction::translate:
        return {TranslationPromptPreferences::fromJson(requiredJsonObject(object, "translation"))};
    }
    // Both cases return, so this is reached only by an enum value outside them; without it control
    // could run off the end of the function.
    throw JsonDecodingError("Unknown action.");
}

nlohmann::json OrvaneGenerationMetadata::toJson() const
{
    nlohmann::json object = {
        {"promptPreferences", promptPreferences.toJson()},
        {"promptVersion", promptVersion},
        {"providerIdentifier", providerIdentifier},
    };
    if (authMethodIdentifier) {
        object["authMethodIdentifier"] = *authMethodIdentifier;
    }
    if (modelIdentifier) {
        object["modelIdentifier"] = *modelIdentifier;
    }
    return object;
}

// Braced initializers are evaluated in the order written, so the provider is read first and the
// nested preferences last. An exception from any of them leaves no partly filled record behind.
OrvaneGenerationMetadata OrvaneGenerationMetadata::fromJson(const nlohmann::json& object)
{
    requireJsonObject(object, "generation metadata");
    return OrvaneGenerationMetadata{
        .providerIdentifier = requiredJsonString(object, "providerIdentifier"),
        .authMethodIdentifier = optionalJsonString(object, "authMethodIdentifier"),
        .modelIdentifier = optionalJsonString(object, "modelIdentifier"),
        .promptVersion = requiredJsonInteger(object, "promptVersion"),
        .promptPreferences = OrvanePromptPreferences::fromJson(requiredJsonObject(object, "promptPreferences")),
    };
}

// The text is written as a plain string, from which fromJson builds the text member again.
nlohmann::json OrvaneOutput::toJson() const
{
    nlohmann::json object = {
        {"generatedAt", millisecondsSince1970Json(generatedAt)},
        {"generationMetadata", generationMetadata.toJson()},
        {"text", text.str()},
    };
    if (finishReason) {
        object["finishReason"] = rawValue(*finishReason);
    }
    return object;
}

OrvaneOutput OrvaneOutput::fromJson(const nlohmann::json& object)
{
    requireJsonObject(object, "an output");
    // Looked up by hand because this field is lenient: an absent key or a value that is not a
    // string, such as 3, gives an empty reason and the output still loads. The test against end()
    // must come first, as the end iterator must not be dereferenced.
    const auto reason = object.find("finishReason");
    return OrvaneOutput{
        .text = requiredJsonString(object, "text"),
        .generationMetadata = OrvaneGenerationMetadata::fromJson(requiredJsonObject(object, "generationMetadata")),
        .generatedAt = requiredJsonMillisecondsDate(object, "generatedAt"),
        .finishReason = reason != object.end() && reason->is_string()
                            ? fromRawValue<OrvaneFinishReason>(reason->get_ref<const std::string&>())
                            : std::nullopt,
    };
}

// The id is written in upper case here, while HistoryDirectory::fileName uses lower case, so
// compare parsed ids and not the two texts.
nlohmann::json OrvaneHistoryItem::toJson() const
{
    // Starts as an array because a default json value is null; an item without outputs is
    // therefore written as [], which the array read in fromJson needs.
    nlohmann::json outputs = nlohmann::json::array();
    for (const auto& output : outputs_) {
        outputs.push_back(output.toJson());
    }
    return {
        {"createdAt", millisecondsSince1970Json(createdAt_)},
        {"id", id_.uppercaseString()},
        {"metadata", metadata_.toJson()},
        {"outputs", std::move(outputs)},
        {"sourceText", sourceText_},
        {"updatedAt", millisecondsSince1970Json(updatedAt_)},
    };
}

// Outputs keep their stored order. One output that fails to decode abandons the whole item, since
// the exception passes straight through the loop.
OrvaneHistoryItem OrvaneHistoryItem::fromJson(const nlohmann::json& object)
{
    requireJsonObject(object, "a history item");
    // Kept as a separate string so that the error below can quote the text that failed to parse.
    const std::string idText = requiredJsonString(object, "id");
    const auto id = Uuid::parse(idText);
    if (!id) {
        throw JsonDecodingError("The item identifier \"" + idText + "\" is not a valid UUID.");
    }
    std::vector<OrvaneOutput> outputs;
    for (const auto& output : requiredJsonArray(object, "outputs")) {
        outputs.push_back(OrvaneOutput::fromJson(output));
    }
    // The order in which constructor arguments in parentheses are evaluated is unspecified, so
    // when several fields are bad, which one gets reported is not fixed. That is harmless to
    // outputs, which no other argument reads.
    return OrvaneHistoryItem(*id, requiredJsonString(object, "sourceText"),
                             CopyMetadata::fromJson(requiredJsonObject(object, "metadata")), std::move(outputs),
                             requiredJsonMillisecondsDate(object, "createdAt"),
                             requiredJsonMillisecondsDate(object, "updatedAt"));
}
