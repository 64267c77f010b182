#pragma once

#include "Ports/AnalyticsPropertyValue.h"
#include "Support/Date.h"

#include "OrvaneCore/OrvaneAction.h"
#include "Plugins/Core/OrvanePluginID.h"
#include "Plugins/Core/OrvanePluginInvocationSource.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct OrvaneOutput;
struct OrvaneRequest;

// One usage event: its name and properties. It never carries copied or generated text,
// file names or credentials: texts appear only as character counts, times only as
// durations in milliseconds. Events are made only by the factories below.
struct AnalyticsEvent {
    using Properties = std::map<std::string, AnalyticsPropertyValue>;

    std::string name;
    Properties properties;

    bool operator==(const AnalyticsEvent&) const = default;

    // `required` with every present, non-empty optional string added (replacing an entry of
    // the same name); an absent or empty one leaves the property out. (Named apart from the
    // `properties` field, which C++ will not let a function share.)
    static Properties withOptionalStrings(Properties required,
                                          const std::map<std::string, std::optional<std::string>>& optionalStrings);
    // "apiKey" → "api_key", "chatGPTOAuth" → "chatgpt_oauth", anything else lower-cased.
    static std::optional<std::string> normalizedAuthMethod(const std::optional<std::string>& method);
    // The snake-case form of a raw value: "inferredFrontmost" → "inferred_frontmost"; any
    // other text lower-cased and split at everything but letters and numbers, joined by "_".
    static std::string normalizedEnumValue(std::string_view value);
    // "openAI" → "openai", "openRouter" → "openrouter", anything else lower-cased.
    static std::string normalizedProvider(std::string_view provider);
    // Milliseconds from `from` to `to`, rounded half away from zero, never below 0.
    static std::int64_t durationMilliseconds(Date from, Date to);

    // What every generation event says of its request.
    static Properties generationProperties(const OrvaneRequest& request);
    static AnalyticsEvent generationStarted(const OrvaneRequest& request);
    static AnalyticsEvent generationCompleted(const OrvaneRequest& request, const OrvaneOutput& output);
    static AnalyticsEvent generationFailed(const OrvaneRequest& request, Date failedAt);

    static AnalyticsEvent settingsOpened();
    static AnalyticsEvent pluginInvoked(OrvanePluginID plugin, OrvanePluginInvocationSource source);
    static AnalyticsEvent onboardingRestarted();
    static AnalyticsEvent onboardingCompleted(const std::string& providerIdentifier,
                                              const std::optional<std::string>& authMethodIdentifier,
                                              OrvaneAction defaultAction);
    static AnalyticsEvent appLaunched(bool isFirstLaunch, bool hasCompletedOnboarding);
    static AnalyticsEvent onboardingStarted(bool isFirstLaunch);
};
