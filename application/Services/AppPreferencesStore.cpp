/*
 * Loads the preferences from the user defaults, restores their product defaults and fits the
 * ChatGPT model to an account's list. The constructor passes each property its key, an already
 * repaired starting value and an encoder for later writes. The helpers before it do the repair: a
 * missing, unreadable or unknown value becomes the default, and a number is forced into its range.
 * Reset and reconciliation go through the properties' setters, so they are stored like any other
 * assignment. The helpers must stay free of writes, because loading leaves the stored values
 * alone.
 */
#include "Services/AppPreferencesStore.h"

#include "Domain/ClaudeModelCatalog.h"
#include "Domain/DefaultModelIdentifier.h"
#include "Domain/GeminiModelCatalog.h"
#include "Domain/OpenAIModelCatalog.h"
#include "Domain/OpenRouterModelCatalog.h"

#include <algorithm>
#include <cmath>

namespace {

namespace keys {
// These strings are the storage format. Renaming one makes the value saved under the old name
// unread, so that preference falls back to its default unless the old key is also consulted, as
// the two legacy keys are.
constexpr const char* doubleCopyInterval = "orvane.doubleCopyInterval";
constexpr const char* provider = "orvane.ai.provider";
constexpr const char* openRouterModel = "orvane.ai.openRouterModelIdentifier";
constexpr const char* openAIModel = "orvane.ai.openAIModelIdentifier";
constexpr const char* chatGPTModel = "orvane.ai.chatGPTModelIdentifier";
constexpr const char* geminiModel = "orvane.ai.geminiModelIdentifier";
constexpr const char* claudeModel = "orvane.ai.claudeModelIdentifier";
// Read as the fallback for both the OpenRouter and the OpenAI model; each checks it against its
// own catalog, so an identifier listed in only one of them takes effect only there. No property
// writes to this key.
constexpr const char* legacyModel = "orvane.ai.modelIdentifier";
constexpr const char* openAIAuthMethod = "orvane.ai.openAIAuthMethod";
constexpr const char* defaultAction = "orvane.defaultAction";
constexpr const char* summaryInstructions = "orvane.ai.summaryInstructions";
// Consulted only when no summary instructions are stored under the current key; later changes go
// to the current key.
constexpr const char* legacySummaryInstructions = "orvane.ai.additionalInstructions";
constexpr const char* summaryLength = "orvane.ai.summaryLength";
constexpr const char* summaryLanguage = "orvane.ai.summaryLanguage";
constexpr const char* translationTargetLanguage = "orvane.ai.translationTargetLanguage";
constexpr const char* interfaceAppearance = "orvane.appearance.interface";
constexpr const char* resultFontSize = "orvane.appearance.resultFontSize";
constexpr const char* unattendedResultTimeout = "orvane.presentation.unattendedResultTimeout";
constexpr const char* automaticallyClosesUnattendedResults = "orvane.presentation.automaticallyClosesUnattendedResults";
constexpr const char* sharesAnonymousUsageData = "orvane.analytics.sharesAnonymousUsageData";
constexpr const char* hasCompletedOnboarding = "orvane.onboarding.completed";
} // namespace keys

// A stored number, or a Boolean as 1 or 0. NaN counts as absent: it would pass every
// clamp and reach the timers that read these values.
std::optional<double> storedNumber(const UserDefaults& defaults, const char* key)
{
    const auto value = defaults.value(key);
    if (!value) {
        return std::nullopt;
    }
    if (const auto* number = std::get_if<double>(&value->value)) {
        // Infinity passes here and is left to the clamp, which turns it into the nearest bound.
        return std::isnan(*number) ? std::nullopt : std::optional(*number);
    }
    if (const auto* flag = std::get_if<bool>(&value->value)) {
        return *flag ? 1.0 : 0.0;
    }
    return std::nullopt;
}

// A stored Boolean, or a number that is exactly 1 or 0.
std::optional<bool> storedBoolean(const UserDefaults& defaults, const char* key)
{
    const auto value = defaults.value(key);
    if (!value) {
        return std::nullopt;
    }
    if (const auto* flag = std::get_if<bool>(&value->value)) {
        return *flag;
    }
    // NaN equals neither 0 nor 1, so it ends as absent, as does a number such as 0.5; the caller's
    // default then applies.
    if (const auto* number = std::get_if<double>(&value->value); number && (*number == 0 || *number == 1)) {
        return *number == 1;
    }
    return std::nullopt;
}

// Both bounds are inclusive. NaN fails both comparisons and would be returned unchanged, so
// callers must filter it out first, as storedNumber does.
double clamped(double value, double lower, double upper)
{
    if (value <= lower) {
        return lower;
    }
    return value > upper ? upper : value;
}

// The fallback is returned as given, neither rounded nor clamped, so it has to lie within the
// range already.
double loadDouble(const UserDefaults& defaults, const char* key, double fallback, double lower, double upper,
                  bool rounded)
{
    const auto stored = storedNumber(defaults, key);
    if (!stored) {
        return fallback;
    }
    // Rounding comes before clamping, so the result cannot leave the range: with bounds 1 and 30,
    // a stored 30.5 rounds to 31 and ends as 30, and 0.4 rounds to 0 and ends as 1.
    return clamped(rounded ? std::round(*stored) : *stored, lower, upper);
}

// For enumerations where every known raw value is accepted. An absent value and one that
// fromRawValue does not recognize both give the fallback.
template <typename E>
E loadRawValue(const UserDefaults& defaults, const char* key, E fallback)
{
    const auto stored = defaults.stringReading(key);
    if (!stored) {
        return fallback;
    }
    return fromRawValue<E>(*stored).value_or(fallback);
}

// Only one exact raw value selects the other case; anything else is the default.
template <typename E>
E loadExactly(const UserDefaults& defaults, const char* key, E selected, E fallback)
{
    // An absent reading is an empty optional, which never equals a string, so it needs no check of
    // its own.
    return defaults.stringReading(key) == std::string(rawValue(selected)) ? selected : fallback;
}

// Accepts a stored model only if its identifier exactly matches a catalog entry. One that has left
// the catalog is replaced by the fallback in memory, while the stored string stays until the
// property is next set.
template <typename Options>
std::string loadCatalogModel(const std::optional<std::string>& candidate, const Options& options,
                             std::string_view fallback)
{
    if (!candidate) {
        return std::string(fallback);
    }
    const bool listed =
        std::any_of(options.begin(), options.end(), [&](const auto& option) { return option.id == *candidate; });
    return listed ? *candidate : std::string(fallback);
}

// Decides by presence, not by validity. A current value that is empty or no longer in the catalog
// still hides the legacy one, so instructions cleared by the user are not replaced by old ones.
std::optional<std::string> firstPresent(std::optional<std::string> first, const std::optional<std::string>& second)
{
    return first ? first : second;
}

// Writes the same raw value that loadRawValue and loadExactly read back; the two directions must
// keep agreeing, or a saved choice returns as the default.
template <typename E>
typename StoredPublished<E>::Encode encodeRawValue()
{
    return [](const E& value) { return UserDefaultsValue{std::string(rawValue(value))}; };
}

// Stores the number exactly as set, without rounding or clamping; loadDouble applies both at the
// next load.
UserDefaultsValue encodeDouble(const double& value)
{
    return UserDefaultsValue{value};
}

UserDefaultsValue encodeBool(const bool& value)
{
    return UserDefaultsValue{value};
}

UserDefaultsValue encodeString(const std::string& value)
{
    return UserDefaultsValue{value};
}

} // namespace

AppPreferencesStore::AppPreferencesStore(UserDefaults& defaults,
                                         std::function<OutputLanguagePreference()> systemDefaultLanguage)
    : doubleCopyInterval(defaults, keys::doubleCopyInterval,
                         loadDouble(defaults, keys::doubleCopyInterval, defaultDoubleCopyInterval, 0.2, 1.0, false),
                         encodeDouble),
      provider(defaults, keys::provider, loadRawValue(defaults, keys::provider, AIProvider::openRouter),
               encodeRawValue<AIProvider>()),
      openRouterModelIdentifier(defaults, keys::openRouterModel,
                                loadCatalogModel(firstPresent(defaults.stringReading(keys::openRouterModel),
                                                              defaults.stringReading(keys::legacyModel)),
                                                 OpenRouterModelCatalog::options(),
                                                 defaultModelIdentifier(AIConnectionOption::openRouter)),
                                encodeString),
      openAIModelIdentifier(defaults, keys::openAIModel,
                            loadCatalogModel(firstPresent(defaults.stringReading(keys::openAIModel),
                                                          defaults.stringReading(keys::legacyModel)),
                                             OpenAIModelCatalog::options(),
                                             defaultModelIdentifier(AIConnectionOption::openAIAPIKey)),
                            encodeString),
      chatGPTModelIdentifier(defaults, keys::chatGPTModel,
                             defaults.stringReading(keys::chatGPTModel)
                                 .value_or(std::string(defaultModelIdentifier(AIConnectionOption::chatGPT))),
                             encodeString),
      geminiModelIdentifier(defaults, keys::geminiModel,
                            loadCatalogModel(defaults.stringReading(keys::geminiModel), GeminiModelCatalog::options(),
                                             defaultModelIdentifier(AIConnectionOption::gemini)),
                            encodeString),
      claudeModelIdentifier(defaults, keys::claudeModel,
                            loadCatalogModel(defaults.stringReading(keys::claudeModel), ClaudeModelCatalog::options(),
                                             defaultModelIdentifier(AIConnectionOption::claude)),
                            encodeString),
      openAIAuthMethod(defaults, keys::openAIAuthMethod,
                       loadExactly(defaults, keys::openAIAuthMethod, AIAuthMethod::chatGPTOAuth, AIAuthMethod::apiKey),
                       encodeRawValue<AIAuthMethod>()),
      defaultAction(defaults, keys::defaultAction,
                    loadExactly(defaults, keys::defaultAction, OrvaneAction::translate, OrvaneAction::summarize),
                    encodeRawValue<OrvaneAction>()),
      summaryInstructions(defaults, keys::summaryInstructions,
                          firstPresent(defaults.stringReading(keys::summaryInstructions),
                                       defaults.stringReading(keys::legacySummaryInstructions))
                              .value_or(""),
                          encodeString),
      summaryLength(
          defaults, keys::summaryLength,
          loadExactly(defaults, keys::summaryLength, SummaryLengthPreference::long_, SummaryLengthPreference::short_),
          encodeRawValue<SummaryLengthPreference>()),
      summaryLanguage(
          defaults, keys::summaryLanguage,
          SummaryLanguagePreference::fromRawValue(defaults.stringReading(keys::summaryLanguage).value_or(""))
              .value_or(SummaryLanguagePreference::source()),
          [](const SummaryLanguagePreference& language) { return UserDefaultsValue{language.rawValue()}; }),
      translationTargetLanguage(
          defaults, keys::translationTargetLanguage,
          [&] {
              // Calls the constructor parameter, because the member that keeps the function is not
              // initialized yet at this point.
              const auto stored = defaults.stringReading(keys::translationTargetLanguage);
              const auto language = stored ? fromRawValue<OutputLanguagePreference>(*stored) : std::nullopt;
              // The system language is asked for only when needed: nothing is stored, or the
              // stored value is not a known language.
              return language ? *language : systemDefaultLanguage();
          }(),
          encodeRawValue<OutputLanguagePreference>()),
      interfaceAppearance(defaults, keys::interfaceAppearance,
                          loadRawValue(defaults, keys::interfaceAppearance, OrvaneInterfaceAppearance::system),
                          encodeRawValue<OrvaneInterfaceAppearance>()),
      resultFontSize(defaults, keys::resultFontSize,
                     loadDouble(defaults, keys::resultFontSize, defaultResultFontSize, 10, 22, true), encodeDouble),
      unattendedResultTimeout(
          defaults, keys::unattendedResultTimeout,
          loadDouble(defaults, keys::unattendedResultTimeout, defaultUnattendedResultTimeout, 1, 30, true),
          encodeDouble),
      automaticallyClosesUnattendedResults(
          defaults, keys::automaticallyClosesUnattendedResults,
          storedBoolean(defaults, keys::automaticallyClosesUnattendedResults).value_or(true), encodeBool),
      sharesAnonymousUsageData(defaults, keys::sharesAnonymousUsageData,
                               storedBoolean(defaults, keys::sharesAnonymousUsageData).value_or(true), encodeBool),
      hasCompletedOnboarding(defaults, keys::hasCompletedOnboarding, defaults.boolReading(keys::hasCompletedOnboarding),
                             encodeBool),
      systemDefaultLanguage_(std::move(systemDefaultLanguage))
{
}

void AppPreferencesStore::resetProductSettings()
{
    doubleCopyInterval.set(defaultDoubleCopyInterval);
    provider.set(AIProvider::openRouter);
    openRouterModelIdentifier.set(std::string(defaultModelIdentifier(AIConnectionOption::openRouter)));
    openAIModelIdentifier.set(std::string(defaultModelIdentifier(AIConnectionOption::openAIAPIKey)));
    chatGPTModelIdentifier.set(std::string(defaultModelIdentifier(AIConnectionOption::chatGPT)));
    geminiModelIdentifier.set(std::string(defaultModelIdentifier(AIConnectionOption::gemini)));
    claudeModelIdentifier.set(std::string(defaultModelIdentifier(AIConnectionOption::claude)));
    openAIAuthMethod.set(AIAuthMethod::apiKey);
    defaultAction.set(OrvaneAction::summarize);
    summaryInstructions.set("");
    summaryLength.set(SummaryLengthPreference::short_);
    summaryLanguage.set(SummaryLanguagePreference::source());
    // Asks for the system language again, so a reset follows the desktop's setting at that moment
    // rather than the one at startup.
    translationTargetLanguage.set(systemDefaultLanguage_());
    interfaceAppearance.set(OrvaneInterfaceAppearance::system);
    resultFontSize.set(defaultResultFontSize);
    unattendedResultTimeout.set(defaultUnattendedResultTimeout);
    automaticallyClosesUnattendedResults.set(true);
}

void AppPreferencesStore::reconcileChatGPTModelSelection(const std::vector<ChatGPTModel>& models)
{
    // Besides keeping the current choice, this guarantees that front() below has an element to
    // return.
    if (models.empty()) {
        return;
    }
    // The returned predicate holds only a view of the slug, so the string behind it must outlive
    // the search; both uses below finish within that lifetime.
    const auto hasSlug = [](std::string_view slug) {
        return [slug](const ChatGPTModel& model) { return model.slug == slug; };
    };
    // A model the account still offers is kept without calling the setter, so nothing is published
    // or written.
    if (std::any_of(models.begin(), models.end(), hasSlug(chatGPTModelIdentifier()))) {
        return;
    }
    const auto defaultModel = defaultModelIdentifier(AIConnectionOption::chatGPT);
    auto chosen = std::find_if(models.begin(), models.end(), hasSlug(defaultModel));
    // With models a and b and a stored c, a default of b selects b, while a default of d is not
    // listed and selects a, the first. The order of the list therefore matters.
    chatGPTModelIdentifier.set((chosen != models.end() ? *chosen : models.front()).slug);
}
