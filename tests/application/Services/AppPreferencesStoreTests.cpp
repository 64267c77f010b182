/*
 * Checks what the preferences store reports and what it writes, using a backend that keeps its
 * entries in memory. A test seeds typed values under their keys, opens a store over them through
 * the fixture, then compares the store's properties or the backend's ordered list of writes with
 * the expected ones. Reading covers absent, malformed, out-of-range and legacy entries; writing
 * covers plain assignments, the reset, model reconciliation and the connection options. Opening
 * again replaces both the backend and the store, so a reference from an earlier open must not be
 * used afterwards.
 */
#include "Services/AppPreferencesStore.h"

#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "Services/AIConnectionOptionSelection.h"
#include "fake/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Values = InMemoryUserDefaults::Values;

// The double parameter turns integer literals into floating-point entries, so number(45) equals
// the entry that a double preference writes for 45.
UserDefaultsValue number(double value)
{
    return UserDefaultsValue{value};
}
UserDefaultsValue text(std::string value)
{
    return UserDefaultsValue{std::move(value)};
}
// Makes a Boolean entry, which the tests keep distinct from a text such as "NO": one preference
// ignores the text while another reads it.
UserDefaultsValue flag(bool value)
{
    return UserDefaultsValue{value};
}

// Owns one backend and the store built over it. A test asks the store what was read and the
// backend what was written.
class AppPreferencesStoreTest : public testing::Test {
protected:
    // Starts a new store with an empty write log. The entries are taken by value, so the argument
    // passed by reopen is complete before the backend it came from is destroyed.
    AppPreferencesStore& open(Values values = {})
    {
        // The old store goes first, because it was constructed with a reference to the backend
        // that the next line destroys.
        store_.reset();
        defaults_ = std::make_unique<InMemoryUserDefaults>(std::move(values));
        // The callback fixes the default translation language to Polish, so the expectations do
        // not depend on the machine that runs the tests.
        store_ = std::make_unique<AppPreferencesStore>(*defaults_, [] { return OutputLanguagePreference::polish; });
        return *store_;
    }

    // Reopens the store over what the previous one wrote.
    AppPreferencesStore& reopen() { return open(defaults_->values()); }

    // Adds one key per write, in write order, so a key written twice appears twice.
    std::vector<std::string> writtenKeys() const
    {
        std::vector<std::string> keys;
        for (const auto& write : defaults_->writes()) {
            keys.push_back(write.key);
        }
        return keys;
    }

    // Declared ahead of the store, so it is destroyed after the store that was given a reference
    // to it.
    std::unique_ptr<InMemoryUserDefaults> defaults_;
    std::unique_ptr<AppPreferencesStore> store_;
};

} // namespace

TEST_F(AppPreferencesStoreTest, StartsWithTheDefaultsAndWritesNothing)
{
    auto& store = open();
    EXPECT_EQ(store.doubleCopyInterval(), 0.3);
    EXPECT_EQ(store.provider(), AIProvider::openRouter);
    EXPECT_EQ(store.openRouterModelIdentifier(), "openrouter/free");
    EXPECT_EQ(store.openAIModelIdentifier(), "gpt-5.6-luna");
    EXPECT_EQ(store.chatGPTModelIdentifier(), ChatGPTOAuthEndpoints::defaultModel);
    EXPECT_EQ(store.geminiModelIdentifier(), "gemini-3.5-flash");
    EXPECT_EQ(store.claudeModelIdentifier(), "claude-haiku-4-5");
    EXPECT_EQ(store.openAIAuthMethod(), AIAuthMethod::apiKey);
    EXPECT_EQ(store.defaultAction(), OrvaneAction::summarize);
    EXPECT_EQ(store.summaryInstructions(), "");
    EXPECT_EQ(store.summaryLength(), SummaryLengthPreference::short_);
    EXPECT_EQ(store.summaryLanguage(), SummaryLanguagePreference::source());
    // This default matches what the callback in open returns.
    EXPECT_EQ(store.translationTargetLanguage(), OutputLanguagePreference::polish);
    EXPECT_EQ(store.interfaceAppearance(), OrvaneInterfaceAppearance::system);
    EXPECT_EQ(store.resultFontSize(), 15);
    EXPECT_EQ(store.unattendedResultTimeout(), 4);
    EXPECT_TRUE(store.automaticallyClosesUnattendedResults());
    EXPECT_TRUE(store.sharesAnonymousUsageData());
    EXPECT_FALSE(store.hasCompletedOnboarding());
    // Checked after the getters have run, so it covers construction and reading alike: neither one
    // stores a default.
    EXPECT_TRUE(defaults_->writes().empty());
}

TEST_F(AppPreferencesStoreTest, ClampsAndRoundsStoredNumbers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        // Dereferenced without a check in the loop below, so a row must hold a value.
        std::optional<UserDefaultsValue> stored;
        double interval;
        double fontSize;
        double timeout;
    };
    // Halves round away from zero, so 2.5 gives a timeout of 3, not 2. Infinities clamp to the
    // nearest bound, while NaN and a text have no usable number and give the defaults 0.3, 15 and
    // 4. A stored true counts as 1, which is the top of the interval range but below the smallest
    // font size, hence 1.0, 10 and 1.
    const std::vector<Case> cases = {
        {number(0.1), 0.2, 10, 1},       {number(0.2), 0.2, 10, 1},   {number(0.75), 0.75, 10, 1},
        {number(4), 1.0, 10, 4},         {number(12.5), 1.0, 13, 13}, {number(9.4), 1.0, 10, 9},
        {number(2.5), 1.0, 10, 3},       {number(-2.5), 0.2, 10, 1},  {number(30), 1.0, 22, 30},
        {number(45), 1.0, 22, 30},       {number(0), 0.2, 10, 1},     {number(infinity), 1.0, 22, 30},
        {number(-infinity), 0.2, 10, 1}, {number(nan), 0.3, 15, 4},   {text("0.5"), 0.3, 15, 4},
        {flag(true), 1.0, 10, 1},
    };
    for (const auto& testCase : cases) {
        Values values;
        for (const char* key : {"orvane.doubleCopyInterval", "orvane.appearance.resultFontSize",
                                "orvane.presentation.unattendedResultTimeout"}) {
            values.emplace(key, *testCase.stored);
        }
        auto& store = open(values);
        SCOPED_TRACE(testing::PrintToString(testCase.interval) + " " + testing::PrintToString(testCase.fontSize));
        // Exact comparison works on these doubles because an interval in range comes back
        // unchanged and a clamped one is the bound itself.
        EXPECT_EQ(store.doubleCopyInterval(), testCase.interval);
        EXPECT_EQ(store.resultFontSize(), testCase.fontSize);
        EXPECT_EQ(store.unattendedResultTimeout(), testCase.timeout);
    }
}

// Raw names must match in case as well: "Claude" and "ChatGPTOAuth" are unknown and give the
// defaults, while "claude" and "chatGPTOAuth" in the second half are accepted.
TEST_F(AppPreferencesStoreTest, ReadsRawValuesExactly)
{
    auto& store = open({
        {"orvane.ai.provider", text("Claude")},
        {"orvane.ai.openAIAuthMethod", text("ChatGPTOAuth")},
        {"orvane.defaultAction", text("translate")},
        {"orvane.ai.summaryLength", text("long")},
        {"orvane.ai.summaryLanguage", text("english")},
        {"orvane.ai.translationTargetLanguage", text("klingon")},
        {"orvane.appearance.interface", text("dark")},
        {"orvane.presentation.automaticallyClosesUnattendedResults", text("NO")},
        {"orvane.analytics.sharesAnonymousUsageData", flag(false)},
        {"orvane.onboarding.completed", text("YES")},
    });
    EXPECT_EQ(store.provider(), AIProvider::openRouter);
    EXPECT_EQ(store.openAIAuthMethod(), AIAuthMethod::apiKey);
    EXPECT_EQ(store.defaultAction(), OrvaneAction::translate);
    EXPECT_EQ(store.summaryLength(), SummaryLengthPreference::long_);
    // The summary language also accepts the name "english" and reports it as the code "en".
    EXPECT_EQ(store.summaryLanguage().rawValue(), "en");
    EXPECT_EQ(store.translationTargetLanguage(), OutputLanguagePreference::polish);
    EXPECT_EQ(store.interfaceAppearance(), OrvaneInterfaceAppearance::dark);
    // The default here is true, so an unread "NO" leaves it true; a lenient reading would have
    // turned it off.
    EXPECT_TRUE(store.automaticallyClosesUnattendedResults()) << "a text is not a stored Boolean";
    // Differs from the default of true, which shows that a real Boolean entry is honoured.
    EXPECT_FALSE(store.sharesAnonymousUsageData());
    // The default here is false, so true can come only from the text "YES".
    EXPECT_TRUE(store.hasCompletedOnboarding()) << "the onboarding flag uses the lenient Boolean reading";

    // This destroys the store behind the first reference, so the checks below go through the new
    // one.
    auto& other = open({{"orvane.ai.provider", text("claude")},
                        {"orvane.ai.openAIAuthMethod", text("chatGPTOAuth")},
                        {"orvane.ai.summaryLanguage", text("xx")},
                        {"orvane.ai.translationTargetLanguage", text("uk")}});
    EXPECT_EQ(other.provider(), AIProvider::claude);
    EXPECT_EQ(other.openAIAuthMethod(), AIAuthMethod::chatGPTOAuth);
    // An unknown language code falls back to the source language instead of being kept as text.
    EXPECT_EQ(other.summaryLanguage(), SummaryLanguagePreference::source());
    EXPECT_EQ(other.translationTargetLanguage(), OutputLanguagePreference::ukrainian);
}

// The legacy model key feeds the OpenAI model alone; OpenRouter keeps its default. An unknown
// Gemini identifier is replaced by the default, but an unknown ChatGPT identifier is kept, because
// that selection is checked later against the account's own list.
TEST_F(AppPreferencesStoreTest, LoadsModelsFromTheirCataloguesAndTheLegacyKey)
{
    auto& legacy = open({{"orvane.ai.modelIdentifier", text("gpt-5.4-mini")},
                         {"orvane.ai.geminiModelIdentifier", text("gemini-1.0-retired")},
                         {"orvane.ai.chatGPTModelIdentifier", text("account-only-model")}});
    EXPECT_EQ(legacy.openAIModelIdentifier(), "gpt-5.4-mini");
    EXPECT_EQ(legacy.openRouterModelIdentifier(), "openrouter/free");
    EXPECT_EQ(legacy.geminiModelIdentifier(), "gemini-3.5-flash");
    EXPECT_EQ(legacy.chatGPTModelIdentifier(), "account-only-model");
    EXPECT_TRUE(defaults_->writes().empty()) << "a migrated value is written only when next set";

    // With both keys present the current one wins, so a leftover legacy entry cannot override a
    // newer choice.
    auto& current = open(
        {{"orvane.ai.modelIdentifier", text("gpt-5.4-mini")}, {"orvane.ai.openAIModelIdentifier", text("gpt-5.5")}});
    EXPECT_EQ(current.openAIModelIdentifier(), "gpt-5.5");
}

// Whether the current key exists decides, not what it contains. An empty text stored there is a
// deliberate value and must hide the legacy instructions, which are consulted when the current key
// is absent.
TEST_F(AppPreferencesStoreTest, PrefersTheCurrentInstructionsKeyEvenWhenEmpty)
{
    EXPECT_EQ(open({{"orvane.ai.summaryInstructions", text("")},
                    {"orvane.ai.additionalInstructions", text("Use bullet points.")}})
                  .summaryInstructions(),
              "");
    EXPECT_EQ(open({{"orvane.ai.additionalInstructions", text("Use bullet points.")}}).summaryInstructions(),
              "Use bullet points.");
}

// Assignments are neither clamped nor compared with the held value. Limits apply on loading, so 45
// is held and written as 45 but comes back as 30 once the store is reopened.
TEST_F(AppPreferencesStoreTest, WritesEveryAssignmentAsGivenAfterItsObserversRan)
{
    auto& store = open();
    // What each observer call sees: the new value, the value held, the writes so far.
    std::vector<std::tuple<double, double, std::size_t>> seen;
    auto subscription = store.unattendedResultTimeout.observe([&](const double& value) {
        seen.emplace_back(value, store.unattendedResultTimeout(), defaults_->writes().size());
    });
    store.unattendedResultTimeout.set(45);
    store.unattendedResultTimeout.set(45);
    // The first call sees the new 45 beside the held default 4 and no writes. The second sees 45
    // already held and one write, so the first assignment had finished. There is no third entry,
    // so observing does not report the current value at once.
    EXPECT_EQ(seen, (std::vector<std::tuple<double, double, std::size_t>>{{45, 4, 0}, {45, 45, 1}}))
        << "observers run before the value is held and written";
    EXPECT_EQ(defaults_->writes().size(), 2u) << "an unchanged value is written again";
    EXPECT_EQ(defaults_->values().at("orvane.presentation.unattendedResultTimeout"), number(45));

    store.provider.set(AIProvider::gemini);
    // The dereference relies on "uk" being a known language code.
    store.summaryLanguage.set(*SummaryLanguagePreference::fromRawValue("uk"));
    store.hasCompletedOnboarding.set(true);
    EXPECT_EQ(defaults_->values().at("orvane.ai.provider"), text("gemini"));
    EXPECT_EQ(defaults_->values().at("orvane.ai.summaryLanguage"), text("uk"));
    EXPECT_EQ(defaults_->values().at("orvane.onboarding.completed"), flag(true));

    // The earlier store is destroyed here; the new one sees what that store wrote and nothing it
    // merely held in memory.
    auto& reopened = reopen();
    EXPECT_EQ(reopened.unattendedResultTimeout(), 30);
    EXPECT_EQ(reopened.provider(), AIProvider::gemini);
}

// The reset writes the default under each of the 17 current keys, even those with no entry before.
// Once the OpenAI model and the instructions have current entries, the legacy values left behind
// no longer count on the next load.
TEST_F(AppPreferencesStoreTest, ResetWritesEveryProductDefaultInOrder)
{
    // Seeds two legacy entries, the two settings that the reset leaves alone, and a provider that
    // it has to change.
    auto& store = open({{"orvane.ai.modelIdentifier", text("gpt-5.4")},
                        {"orvane.ai.additionalInstructions", text("old")},
                        {"orvane.analytics.sharesAnonymousUsageData", flag(false)},
                        {"orvane.onboarding.completed", flag(true)},
                        {"orvane.ai.provider", text("claude")}});
    store.resetProductSettings();
    // Comparing whole vectors fixes the order, rules out repeated writes, and shows that the
    // analytics and onboarding keys are not touched.
    EXPECT_EQ(writtenKeys(), (std::vector<std::string>{
                                 "orvane.doubleCopyInterval",
                                 "orvane.ai.provider",
                                 "orvane.ai.openRouterModelIdentifier",
                                 "orvane.ai.openAIModelIdentifier",
                                 "orvane.ai.chatGPTModelIdentifier",
                                 "orvane.ai.geminiModelIdentifier",
                                 "orvane.ai.claudeModelIdentifier",
                                 "orvane.ai.openAIAuthMethod",
                                 "orvane.defaultAction",
                                 "orvane.ai.summaryInstructions",
                                 "orvane.ai.summaryLength",
                                 "orvane.ai.summaryLanguage",
                                 "orvane.ai.translationTargetLanguage",
                                 "orvane.appearance.interface",
                                 "orvane.appearance.resultFontSize",
                                 "orvane.presentation.unattendedResultTimeout",
                                 "orvane.presentation.automaticallyClosesUnattendedResults",
                             }));
    const auto& values = defaults_->values();
    EXPECT_EQ(values.at("orvane.ai.provider"), text("openRouter"));
    EXPECT_EQ(values.at("orvane.ai.translationTargetLanguage"),
              text(std::string(rawValue(OutputLanguagePreference::polish))));
    EXPECT_EQ(values.at("orvane.ai.summaryLanguage"), text("source"));
    EXPECT_EQ(values.at("orvane.ai.modelIdentifier"), text("gpt-5.4")) << "legacy keys stay";
    EXPECT_EQ(values.at("orvane.ai.additionalInstructions"), text("old"));
    EXPECT_FALSE(store.sharesAnonymousUsageData());
    EXPECT_TRUE(store.hasCompletedOnboarding());
}

// The selection moves only when a non-empty list lacks it: to the default model if the list offers
// that, otherwise to the first entry.
TEST_F(AppPreferencesStoreTest, KeepsTheChatGPTModelInsideTheAccountsList)
{
    const ChatGPTModel defaultModel{std::string(ChatGPTOAuthEndpoints::defaultModel), "Default", "list", 1};
    const ChatGPTModel first{"first-model", "First", "list", 2};
    const ChatGPTModel chosen{"chosen-model", "Chosen", "list", 3};

    auto& store = open({{"orvane.ai.chatGPTModelIdentifier", text("chosen-model")}});
    // An empty list says nothing about the account's models, so it must not displace the
    // selection.
    store.reconcileChatGPTModelSelection({});
    store.reconcileChatGPTModelSelection({first, chosen});
    EXPECT_EQ(store.chatGPTModelIdentifier(), "chosen-model");
    // A selection that stays is not assigned again; an assignment would show up here even with an
    // unchanged value.
    EXPECT_TRUE(defaults_->writes().empty());

    // The default model is taken although another entry precedes it in the list.
    store.reconcileChatGPTModelSelection({first, defaultModel});
    EXPECT_EQ(store.chatGPTModelIdentifier(), defaultModel.slug);
    // Now the default is the selection and is missing, so the first entry is used. The earlier
    // "chosen-model" is listed again but is not remembered.
    store.reconcileChatGPTModelSelection({first, chosen});
    EXPECT_EQ(store.chatGPTModelIdentifier(), "first-model");
    EXPECT_EQ(defaults_->values().at("orvane.ai.chatGPTModelIdentifier"), text("first-model"));
}

// Unlike observe, both kinds of sink report the current value on subscribing, so 0.5 arrives
// before the first assignment.
TEST_F(AppPreferencesStoreTest, ChangeStreamsStartWithTheCurrentValue)
{
    auto& store = open({{"orvane.doubleCopyInterval", number(0.5)}});
    std::vector<double> all;
    std::vector<double> distinct;
    auto allSubscription = store.doubleCopyInterval.sink([&](const double& value) { all.push_back(value); });
    auto distinctSubscription =
        store.doubleCopyInterval.sinkRemovingDuplicates([&](const double& value) { distinct.push_back(value); });
    for (double value : {0.5, 0.4, 0.4, 0.5}) {
        store.doubleCopyInterval.set(value);
    }
    EXPECT_EQ(all, (std::vector<double>{0.5, 0.5, 0.4, 0.4, 0.5}));
    // Only consecutive repeats are dropped. The first assigned 0.5 equals the initial value and
    // the second 0.4 equals the first, but the last 0.5 differs from the 0.4 before it and is
    // delivered.
    EXPECT_EQ(distinct, (std::vector<double>{0.5, 0.4, 0.5}));
}

// A connection option is not stored itself: it is derived from the provider and, where that
// matters, the OpenAI sign-in method. Activating an option writes those settings.
TEST_F(AppPreferencesStoreTest, ConnectionOptionsReadAndWriteTheTwoChoices)
{
    auto& store = open();
    EXPECT_EQ(connectionOption(store), AIConnectionOption::openRouter);
    for (auto option : allCases<AIConnectionOption>()) {
        activate(option, store);
        EXPECT_EQ(connectionOption(store), option) << rawValue(option);
    }

    activate(AIConnectionOption::chatGPT, store);
    activate(AIConnectionOption::claude, store);
    EXPECT_EQ(store.openAIAuthMethod(), AIAuthMethod::chatGPTOAuth) << "another provider leaves the method alone";

    // Records the method in force at the moment the provider changes, which reveals the order of
    // the two assignments.
    std::vector<std::pair<AIProvider, AIAuthMethod>> seenByProviderObserver;
    auto subscription = store.provider.observe(
        [&](const AIProvider& provider) { seenByProviderObserver.emplace_back(provider, store.openAIAuthMethod()); });
    const auto writesBefore = defaults_->writes().size();
    activate(AIConnectionOption::openAIAPIKey, store);
    // The method is still the old one here, so the provider is assigned first and observers of it
    // can see the previous method.
    EXPECT_EQ(seenByProviderObserver,
              (std::vector<std::pair<AIProvider, AIAuthMethod>>{{AIProvider::openAI, AIAuthMethod::chatGPTOAuth}}));
    const auto keys = writtenKeys();
    // Skips the keys written by the activations above, leaving those of the last one.
    EXPECT_EQ(std::vector<std::string>(keys.begin() + static_cast<long>(writesBefore), keys.end()),
              (std::vector<std::string>{"orvane.ai.provider", "orvane.ai.openAIAuthMethod"}));
    EXPECT_EQ(store.openAIAuthMethod(), AIAuthMethod::apiKey);

    store.provider.set(AIProvider::gemini);
    store.openAIAuthMethod.set(AIAuthMethod::chatGPTOAuth);
    // The method is ignored for a provider other than OpenAI, so a leftover ChatGPT method does
    // not change the option.
    EXPECT_EQ(connectionOption(store), AIConnectionOption::gemini);
}
