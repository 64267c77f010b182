/*
 * Builds usage events as a name with a property map, bringing identifiers into one spelling on the
 * way. The three generation events start from generationProperties, and the completed and failed
 * ones then add their own measurements. Optional values pass through withOptionalStrings, so a
 * missing one leaves no key behind. Nothing is stored or sent here: each factory depends only on
 * its arguments, including the times.
 */
#include "Analytics/AnalyticsEvent.h"

#include "Domain/OrvaneRequest.h"
#include "OrvaneCore/OrvaneOutput.h"
#include "Support/UnicodeText.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using Value = AnalyticsPropertyValue;

Value string(std::string text)
{
    return Value{Value::String{std::move(text)}};
}
Value integer(std::int64_t number)
{
    return Value{Value::Integer{number}};
}
Value boolean(bool flag)
{
    return Value{Value::Boolean{flag}};
}

// Goes through QString so that letters outside ASCII are lowered too ("É" becomes "é"), whatever
// the system locale.
std::string lowercased(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

// Gives the noun that starts a generation event's name, as in "summary_started". Whatever is not
// summarize counts as a translation, so a further action needs its own case here.
std::string actionName(OrvaneAction action)
{
    return action == OrvaneAction::summarize ? "summary" : "translation";
}

} // namespace

AnalyticsEvent::Properties
AnalyticsEvent::withOptionalStrings(Properties required,
                                    const std::map<std::string, std::optional<std::string>>& optionalStrings)
{
    for (const auto& [name, text] : optionalStrings) {
        if (text && !text->empty()) {
            required.insert_or_assign(name, string(*text));
        }
    }
    return required;
}

std::optional<std::string> AnalyticsEvent::normalizedAuthMethod(const std::optional<std::string>& method)
{
    // Absent stays absent, so that withOptionalStrings leaves the property out rather than
    // reporting an empty method.
    if (!method) {
        return std::nullopt;
    }
    if (*method == "apiKey") {
        return "api_key";
    }
    if (*method == "chatGPTOAuth") {
        return "chatgpt_oauth";
    }
    return lowercased(*method);
}

std::string AnalyticsEvent::normalizedEnumValue(std::string_view value)
{
    // Looked up in the exact original spelling, before any lower-casing: that would lose the word
    // boundary and turn "phoneNumber" into "phonenumber". The keys are views of string literals,
    // so they stay valid for the life of the static map.
    static const std::map<std::string_view, std::string_view> known{
        {"explicitPasteboardMetadata", "explicit_pasteboard_metadata"},
        {"inferredFrontmost", "inferred_frontmost"},
        {"universalClipboard", "universal_clipboard"},
        {"phoneNumber", "phone_number"},
    };
    if (const auto found = known.find(value); found != known.end()) {
        return std::string(found->second);
    }
    std::string joined;
    std::string piece;
    // Puts "_" only between two pieces and ignores an empty piece, so neighbouring, leading and
    // trailing separators leave no stray underscores. For "Chinese (Simplified)", the space ends
    // "chinese", the bracket after it finds nothing to end, and the closing bracket ends
    // "simplified", giving "chinese_simplified".
    const auto endPiece = [&] {
        if (!piece.empty()) {
            joined += (joined.empty() ? "" : "_") + piece;
            piece.clear();
        }
    };
    // Steps by code point, not by byte or UTF-16 unit, so a letter outside ASCII is tested and
    // appended whole.
    for (const char32_t codePoint : QString::fromStdString(lowercased(value)).toUcs4()) {
        if (QChar::isLetterOrNumber(codePoint)) {
            appendUtf8(piece, codePoint);
        } else {
            endPiece();
        }
    }
    // The last piece has no separator after it. Without this call "english" would give an empty
    // string, and text without letters or numbers still does.
    endPiece();
    return joined;
}

std::string AnalyticsEvent::normalizedProvider(std::string_view provider)
{
    if (provider == "openAI") {
        return "openai";
    }
    if (provider == "openRouter") {
        return "openrouter";
    }
    return lowercased(provider);
}

std::int64_t AnalyticsEvent::durationMilliseconds(Date from, Date to)
{
    // The dates are in seconds: a difference of 1.2346 s becomes 1234.6 and rounds to 1235. If the
    // clock was set back in between, the difference is negative and the result is 0.
    const double milliseconds = std::round((to.secondsSince1970 - from.secondsSince1970) * 1000.0);
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(milliseconds));
}

AnalyticsEvent::Properties AnalyticsEvent::generationProperties(const OrvaneRequest& request)
{
    const OrvaneGenerationMetadata& generation = request.generationMetadata;
    const std::optional<CopySourceApplication>& source = request.metadata.sourceApplication;
    // These keys are present in every generation event. The source application is "unknown" in
    // three cases: no source, a source without a bundle identifier, and an empty identifier.
    // Characters are counted as graphemes, so a letter with a combining accent counts once.
    Properties required{
        {"ai_provider", string(normalizedProvider(generation.providerIdentifier))},
        {"content_type", string(normalizedEnumValue(rawValue(request.metadata.contentType)))},
        {"input_character_count", integer(static_cast<std::int64_t>(graphemeCount(request.sourceText)))},
        {"prompt_version", integer(generation.promptVersion)},
        {"source_application",
         string(source && source->bundleIdentifier && !source->bundleIdentifier->empty() ? *source->bundleIdentifier
                                                                                         : "unknown")},
        {"presentation", string(std::string(rawValue(request.invocationMetadata.presentation)))},
        {"trigger", string(normalizedEnumValue(rawValue(request.invocationMetadata.trigger)))},
    };
    // The model identifier keeps its exact spelling, unlike the provider and the authentication
    // method.
    std::map<std::string, std::optional<std::string>> optional{
        {"auth_method", normalizedAuthMethod(generation.authMethodIdentifier)},
        {"model_identifier", generation.modelIdentifier},
    };
    // Depends on the source alone, not on its bundle identifier, so an event can name the
    // application "unknown" and still say how the source was resolved.
    if (source) {
        optional.emplace("source_application_resolution", normalizedEnumValue(rawValue(source->resolution)));
    }
    // The preferences hold one case at a time, so an event carries either the summary properties
    // or the translation language, never both. Languages are normalized, while the summary length
    // is sent as its raw value.
    if (const auto* summary = std::get_if<SummaryPromptPreferences>(&generation.promptPreferences.value)) {
        optional.emplace("summary_language", normalizedEnumValue(summary->language));
        optional.emplace("summary_length", std::string(rawValue(summary->length)));
    } else if (const auto* translation =
                   std::get_if<TranslationPromptPreferences>(&generation.promptPreferences.value)) {
        optional.emplace("translation_target_language", normalizedEnumValue(translation->targetLanguage));
    }
    return withOptionalStrings(std::move(required), optional);
}

AnalyticsEvent AnalyticsEvent::generationStarted(const OrvaneRequest& request)
{
    return {actionName(request.generationMetadata.promptPreferences.action()) + "_started",
            generationProperties(request)};
}

AnalyticsEvent AnalyticsEvent::generationCompleted(const OrvaneRequest& request, const OrvaneOutput& output)
{
    // Starts from the same properties as the started event, so both can be grouped by the same
    // keys. The duration ends at the output's own generation time, not at the moment this event is
    // made.
    Properties properties = generationProperties(request);
    properties.insert_or_assign("output_character_count",
                                integer(static_cast<std::int64_t>(graphemeCount(output.text))));
    properties.insert_or_assign("duration_ms", integer(durationMilliseconds(request.requestedAt, output.generatedAt)));
    return {actionName(request.generationMetadata.promptPreferences.action()) + "_completed", std::move(properties)};
}

// Carries no output count and no error detail, only how long the request had run. The caller
// supplies the time of failure, as there is no output to take it from.
AnalyticsEvent AnalyticsEvent::generationFailed(const OrvaneRequest& request, Date failedAt)
{
    Properties properties = generationProperties(request);
    properties.insert_or_assign("duration_ms", integer(durationMilliseconds(request.requestedAt, failedAt)));
    return {actionName(request.generationMetadata.promptPreferences.action()) + "_failed", std::move(properties)};
}

AnalyticsEvent AnalyticsEvent::settingsOpened()
{
    return {"settings_opened", {}};
}

AnalyticsEvent AnalyticsEvent::pluginInvoked(OrvanePluginID plugin, OrvanePluginInvocationSource source)
{
    return {"plugin_invoked",
            {{"plugin", string(std::string(rawValue(plugin)))},
             {"invocation_source", string(std::string(rawValue(source)))}}};
}

AnalyticsEvent AnalyticsEvent::onboardingRestarted()
{
    return {"onboarding_restarted", {}};
}

// The provider and default action are always reported; the method is optional, and its key is
// missing when none was given.
AnalyticsEvent AnalyticsEvent::onboardingCompleted(const std::string& providerIdentifier,
                                                   const std::optional<std::string>& authMethodIdentifier,
                                                   OrvaneAction defaultAction)
{
    return {"onboarding_completed",
            withOptionalStrings({{"ai_provider", string(normalizedProvider(providerIdentifier))},
                                 {"default_action", string(std::string(rawValue(defaultAction)))}},
                                {{"auth_method", normalizedAuthMethod(authMethodIdentifier)}})};
}

// The first-launch answer is passed in, not worked out here, so the caller must have settled it
// before making the event.
AnalyticsEvent AnalyticsEvent::appLaunched(bool isFirstLaunch, bool hasCompletedOnboarding)
{
    return {
        "app_launched",
        {{"is_first_launch", boolean(isFirstLaunch)}, {"has_completed_onboarding", boolean(hasCompletedOnboarding)}}};
}

AnalyticsEvent AnalyticsEvent::onboardingStarted(bool isFirstLaunch)
{
    return {"onboarding_started", {{"is_first_launch", boolean(isFirstLaunch)}}};
}
