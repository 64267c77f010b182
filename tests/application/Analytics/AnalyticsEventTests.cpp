/*
 * Checks the names and properties of usage events, the fixed properties that describe the build,
 * and the flag that marks a first launch. One sample request with known values feeds the
 * generation events, and the expected numbers follow from its text and date. Values are normalized
 * before they enter an event, and optional ones that are missing or empty leave no key behind. The
 * launch store keeps its state in the user defaults it is given, so a fresh in-memory store stands
 * for a new installation.
 */
#include "Analytics/AnalyticsConfiguration.h"
#include "Analytics/AnalyticsEvent.h"
#include "Analytics/AnalyticsLifecycleStore.h"
#include "Domain/OrvaneRequest.h"
#include "OrvaneCore/OrvaneOutput.h"
#include "fake/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Properties = AnalyticsEvent::Properties;

// Wraps a string as a property value. The three helpers keep the variant's type visible in the
// expectations: the number 1 and the flag true are different values.
AnalyticsPropertyValue textValue(std::string value)
{
    return {AnalyticsPropertyValue::String{std::move(value)}};
}
AnalyticsPropertyValue number(std::int64_t value)
{
    return {AnalyticsPropertyValue::Integer{value}};
}
AnalyticsPropertyValue flag(bool value)
{
    return {AnalyticsPropertyValue::Boolean{value}};
}

// The tests derive their numbers from this request. A family emoji joined from several code points
// counts as one character, so the text has 6 + 1 + 1 + 1 + 4 = 13. The request date of 1000 is the
// start of the durations measured below.
OrvaneRequest summaryRequest()
{
    return OrvaneRequest{
        .sourceText = "Copied 👩‍👩‍👧 text",
        .metadata = CopyMetadata{.sourceApplication =
                                     CopySourceApplication{
                                         .bundleIdentifier = "org.kde.kate",
                                         .localizedName = "Kate",
                                         .resolution = CopySourceApplication::Resolution::explicitPasteboardMetadata},
                                 .contentType = CopiedContentType::phoneNumber},
        .generationMetadata =
            OrvaneGenerationMetadata{.providerIdentifier = "openAI",
                                     .authMethodIdentifier = "chatGPTOAuth",
                                     .modelIdentifier = "gpt-5",
                                     .promptVersion = 3,
                                     .promptPreferences = {SummaryPromptPreferences{
                                         .length = SummaryPromptLength::long_, .language = "Chinese (Simplified)"}}},
        .invocationMetadata = {.trigger = OrvaneTriggerSource::manual, .presentation = OrvanePresentation::notch},
        .requestedAt = Date{1000},
    };
}

TEST(AnalyticsEvent, NormalizesRawValuesAuthMethodsAndProviders)
{
    // One input with the results of both normalizers, to show where they differ.
    struct Case {
        std::string in;
        std::string enumValue;
        std::string provider;
    };
    // Enum values get an underscore where a capital follows a small letter, as in "phoneNumber" to
    // "phone_number", but "openAI" and "openRouter" stay one word. Runs of other characters become
    // a single underscore and none is left at either end: "  Español--Latino 2 " gives
    // "español_latino_2", the ñ kept. The provider form changes letters to lower case and leaves
    // spaces, dashes and brackets alone.
    for (const Case& c : std::vector<Case>{
             {"explicitPasteboardMetadata", "explicit_pasteboard_metadata", "explicitpasteboardmetadata"},
             {"inferredFrontmost", "inferred_frontmost", "inferredfrontmost"},
             {"universalClipboard", "universal_clipboard", "universalclipboard"},
             {"phoneNumber", "phone_number", "phonenumber"},
             {"openAI", "openai", "openai"},
             {"openRouter", "openrouter", "openrouter"},
             {"Gemini", "gemini", "gemini"},
             {"Chinese (Simplified)", "chinese_simplified", "chinese (simplified)"},
             {"  Español--Latino 2 ", "español_latino_2", "  español--latino 2 "},
             {"", "", ""},
         }) {
        EXPECT_EQ(AnalyticsEvent::normalizedEnumValue(c.in), c.enumValue) << c.in;
        EXPECT_EQ(AnalyticsEvent::normalizedProvider(c.in), c.provider) << c.in;
    }
    // The two known methods have fixed spellings, "chatgpt_oauth" among them. Another value is
    // only put in lower case, its space kept, and a missing method stays missing.
    EXPECT_EQ(AnalyticsEvent::normalizedAuthMethod("apiKey"), "api_key");
    EXPECT_EQ(AnalyticsEvent::normalizedAuthMethod("chatGPTOAuth"), "chatgpt_oauth");
    EXPECT_EQ(AnalyticsEvent::normalizedAuthMethod("Device Code"), "device code");
    EXPECT_EQ(AnalyticsEvent::normalizedAuthMethod(std::nullopt), std::nullopt);
}

TEST(AnalyticsEvent, DurationsAreWholeMillisecondsRoundedHalfAwayFromZeroAndNeverNegative)
{
    EXPECT_EQ(AnalyticsEvent::durationMilliseconds(Date{0}, Date{1.25}), 1250);
    // 0.0625 s is 62.5 ms, and both numbers are exact in binary, so this is a true tie and shows
    // the rounding direction: 63, where rounding half to even would give 62.
    EXPECT_EQ(AnalyticsEvent::durationMilliseconds(Date{0}, Date{0.0625}), 63);
    // An end before the start, here by one second, is reported as 0 and not as -1000.
    EXPECT_EQ(AnalyticsEvent::durationMilliseconds(Date{10}, Date{9}), 0);
}

TEST(AnalyticsEvent, ASummaryRequestCarriesEveryGenerationProperty)
{
    const OrvaneRequest request = summaryRequest();
    // Compares the whole event, so an additional property would fail the test just as a missing
    // one would. The raw values show their normalized forms here, "Chinese (Simplified)" as
    // "chinese_simplified" for instance.
    EXPECT_EQ(AnalyticsEvent::generationStarted(request),
              (AnalyticsEvent{"summary_started",
                              {{"ai_provider", textValue("openai")},
                               {"auth_method", textValue("chatgpt_oauth")},
                               {"content_type", textValue("phone_number")},
                               {"input_character_count", number(13)},
                               {"model_identifier", textValue("gpt-5")},
                               {"presentation", textValue("notch")},
                               {"prompt_version", number(3)},
                               {"source_application", textValue("org.kde.kate")},
                               {"source_application_resolution", textValue("explicit_pasteboard_metadata")},
                               {"summary_language", textValue("chinese_simplified")},
                               {"summary_length", textValue("long")},
                               {"trigger", textValue("manual")}}}));

    // The output counts 6 letters, 1 space and 1 flag, which makes 8; the flag is two code points
    // but one character. The accents count with their letters. The time from 1000 to 1001.25 gives
    // 1250 ms.
    const OrvaneOutput output{.text = "Résumé 🇫🇷", .generatedAt = Date{1001.25}};
    const AnalyticsEvent completed = AnalyticsEvent::generationCompleted(request, output);
    EXPECT_EQ(completed.name, "summary_completed");
    EXPECT_EQ(completed.properties.at("output_character_count"), number(8));
    EXPECT_EQ(completed.properties.at("duration_ms"), number(1250));

    // The failure is dated one second before the request, as after a clock set back, and the
    // duration stops at 0.
    const AnalyticsEvent failed = AnalyticsEvent::generationFailed(request, Date{999});
    EXPECT_EQ(failed.name, "summary_failed");
    EXPECT_EQ(failed.properties.at("duration_ms"), number(0));
    // A failed generation has no output, so the count is left out. A zero would read as an empty
    // answer.
    EXPECT_FALSE(failed.properties.contains("output_character_count"));
}

TEST(AnalyticsEvent, OptionalPropertiesAreLeftOutRatherThanEmpty)
{
    // The optional fields tell a key that must be absent from one that must hold a value. The
    // source application has a plain string, because that property is sent in both cases.
    struct Case {
        std::string name;
        std::optional<CopySourceApplication> source;
        std::optional<std::string> authMethod;
        std::optional<std::string> model;
        std::string expectedSource;
        std::optional<std::string> expectedResolution;
    };
    // Has a display name but no bundle identifier. The name is not sent in its place: the source
    // becomes "unknown", while the way it was found is still reported.
    const CopySourceApplication nameless{.localizedName = "Terminal",
                                         .resolution = CopySourceApplication::Resolution::inferredFrontmost};
    // The first row leaves the auth method and the model out, and the second passes empty strings.
    // Both must produce no key at all.
    for (const Case& c : std::vector<Case>{
             {"no bundle identifier", nameless, std::nullopt, std::nullopt, "unknown", "inferred_frontmost"},
             {"no source", std::nullopt, "", "", "unknown", std::nullopt},
         }) {
        OrvaneRequest request = summaryRequest();
        request.metadata.sourceApplication = c.source;
        request.generationMetadata.authMethodIdentifier = c.authMethod;
        request.generationMetadata.modelIdentifier = c.model;
        // Switching the preferences to a translation changes the event name as well as the
        // language key, so the summary keys must be gone.
        request.generationMetadata.promptPreferences = {
            TranslationPromptPreferences{.targetLanguage = "Brazilian Portuguese"}};
        const AnalyticsEvent event = AnalyticsEvent::generationStarted(request);
        EXPECT_EQ(event.name, "translation_started") << c.name;
        const Properties& properties = event.properties;
        EXPECT_EQ(properties.at("source_application"), textValue(c.expectedSource)) << c.name;
        // Without a source application there is nothing to say about how it was found, so the key
        // has to be absent. The value is looked up only when one is expected, because at() throws
        // on a missing key.
        EXPECT_EQ(properties.contains("source_application_resolution"), c.expectedResolution.has_value()) << c.name;
        if (c.expectedResolution) {
            EXPECT_EQ(properties.at("source_application_resolution"), textValue(*c.expectedResolution)) << c.name;
        }
        EXPECT_FALSE(properties.contains("auth_method")) << c.name;
        EXPECT_FALSE(properties.contains("model_identifier")) << c.name;
        EXPECT_EQ(properties.at("translation_target_language"), textValue("brazilian_portuguese")) << c.name;
        EXPECT_FALSE(properties.contains("summary_language")) << c.name;
        EXPECT_FALSE(properties.contains("summary_length")) << c.name;
    }
}

TEST(AnalyticsEvent, TheOtherEventsHaveFixedNamesAndProperties)
{
    EXPECT_EQ(AnalyticsEvent::settingsOpened(), (AnalyticsEvent{"settings_opened", {}}));
    EXPECT_EQ(AnalyticsEvent::onboardingRestarted(), (AnalyticsEvent{"onboarding_restarted", {}}));
    EXPECT_EQ(AnalyticsEvent::pluginInvoked(OrvanePluginID::obsidian, OrvanePluginInvocationSource::automatic),
              (AnalyticsEvent{"plugin_invoked",
                              {{"plugin", textValue("obsidian")}, {"invocation_source", textValue("automatic")}}}));
    EXPECT_EQ(AnalyticsEvent::onboardingCompleted("openRouter", "apiKey", OrvaneAction::translate),
              (AnalyticsEvent{"onboarding_completed",
                              {{"ai_provider", textValue("openrouter")},
                               {"auth_method", textValue("api_key")},
                               {"default_action", textValue("translate")}}}));
    // An empty auth method is dropped, as in the generation events, which leaves two properties.
    EXPECT_EQ(AnalyticsEvent::onboardingCompleted("claude", "", OrvaneAction::summarize).properties,
              (Properties{{"ai_provider", textValue("claude")}, {"default_action", textValue("summarize")}}));
    EXPECT_EQ(
        AnalyticsEvent::appLaunched(true, false),
        (AnalyticsEvent{"app_launched", {{"is_first_launch", flag(true)}, {"has_completed_onboarding", flag(false)}}}));
    EXPECT_EQ(AnalyticsEvent::onboardingStarted(false),
              (AnalyticsEvent{"onboarding_started", {{"is_first_launch", flag(false)}}}));
    // Starts from a base set and overlays optional strings. "replaced" takes the new value,
    // "absent" and "empty" add nothing, and "kept" is left as it was.
    EXPECT_EQ(AnalyticsEvent::withOptionalStrings({{"kept", textValue("a")}, {"replaced", textValue("old")}},
                                                  {{"replaced", "new"}, {"absent", std::nullopt}, {"empty", ""}}),
              (Properties{{"kept", textValue("a")}, {"replaced", textValue("new")}}));
}

TEST(AnalyticsConfiguration, NamesThePlatformAndTheBuild)
{
    const auto properties = AnalyticsConfiguration::superProperties();
    EXPECT_EQ(properties.at("platform"), "linux");
    EXPECT_EQ(properties.at("environment"), "release");
    // The version and build number change between builds, so they are only required not to be
    // empty. The size check below keeps a fifth property from slipping in.
    EXPECT_NE(properties.at("app_version"), "");
    EXPECT_NE(properties.at("build_number"), "");
    EXPECT_EQ(properties.size(), 4u);
}

TEST(AnalyticsLifecycleStore, OnlyTheFirstStartWithSetupUnfinishedCountsAsFirst)
{
    InMemoryUserDefaults defaults;
    // The argument says whether setup is complete. This is the first recorded start, but with
    // setup already done it does not count as a first launch.
    EXPECT_FALSE(AnalyticsLifecycleStore(defaults).recordLaunch(true)) << "setup done never counts as first";
    EXPECT_EQ(defaults.boolValue(AnalyticsLifecycleStore::hasRecordedLaunchKey), true) << "written at every start";

    // A second, empty store starts the history again. The first start with setup unfinished
    // counts; the next one does not, although setup is still unfinished, because the earlier start
    // left its mark in the defaults.
    InMemoryUserDefaults fresh;
    AnalyticsLifecycleStore store(fresh);
    EXPECT_TRUE(store.recordLaunch(false));
    EXPECT_FALSE(store.recordLaunch(false));
}

} // namespace
