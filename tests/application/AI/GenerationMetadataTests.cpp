/*
 * Checks two things derived from stored settings: the metadata a request factory makes from the
 * preferences, and the history folder made from the environment. The metadata tests write
 * preferences into in-memory defaults and read the result through the factory. The folder tests
 * change the environment of the whole process, so they do it through a guard that puts the old
 * value back before the next test.
 */
#include "Services/AppPreferencesStore.h"
#include "Services/OrvaneHistoryLocation.h"
#include "Services/OrvaneRequestFactory.h"
#include "fake/InMemoryUserDefaults.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class GenerationMetadataTest : public testing::Test {
protected:
    // Gives every connection a model name of its own, so that a mix-up between two connections
    // shows as a wrong string. The callback returns a fixed language, whatever the machine is set
    // to.
    GenerationMetadataTest() : preferences_(defaults_, [] { return OutputLanguagePreference::english; })
    {
        preferences_.openRouterModelIdentifier.set("router/model");
        preferences_.openAIModelIdentifier.set("openai-model");
        preferences_.chatGPTModelIdentifier.set("chatgpt-model");
        preferences_.geminiModelIdentifier.set("gemini-model");
        preferences_.claudeModelIdentifier.set("claude-model");
    }

    OrvaneGenerationMetadata metadata(OrvaneAction action) const { return factory_.generationMetadata(action); }

    // The order matters: the preferences are built on the defaults, and the factory on the
    // preferences.
    InMemoryUserDefaults defaults_;
    AppPreferencesStore preferences_;
    OrvaneRequestFactory factory_{preferences_};
};

// The first two fields are stored as preferences; `method` and `model` are what the metadata must
// then say.
struct ConnectionCase {
    AIProvider provider;
    AIAuthMethod storedOpenAIMethod;
    std::string method;
    std::string model;
};

} // namespace

TEST_F(GenerationMetadataTest, NamesTheActiveConnectionAndItsStoredModel)
{
    // Only OpenAI looks at the stored method; the model identifier is never checked.
    const ConnectionCase cases[] = {
        {AIProvider::openRouter, AIAuthMethod::chatGPTOAuth, "apiKey", "router/model"},
        {AIProvider::openAI, AIAuthMethod::apiKey, "apiKey", "openai-model"},
        {AIProvider::openAI, AIAuthMethod::chatGPTOAuth, "chatGPTOAuth", "chatgpt-model"},
        {AIProvider::gemini, AIAuthMethod::chatGPTOAuth, "apiKey", "gemini-model"},
        {AIProvider::claude, AIAuthMethod::chatGPTOAuth, "apiKey", "claude-model"},
    };
    for (const auto& connection : cases) {
        // Names both inputs, since OpenAI appears twice and the provider alone would not tell the
        // rows apart.
        SCOPED_TRACE(std::string(rawValue(connection.provider)) + " "
                     + std::string(rawValue(connection.storedOpenAIMethod)));
        // Both are set in every round, because the rounds share one fixture and values from the
        // row before would otherwise remain.
        preferences_.provider.set(connection.provider);
        preferences_.openAIAuthMethod.set(connection.storedOpenAIMethod);

        const auto result = metadata(OrvaneAction::summarize);

        EXPECT_EQ(result.providerIdentifier, rawValue(connection.provider));
        EXPECT_EQ(result.authMethodIdentifier, connection.method);
        EXPECT_EQ(result.modelIdentifier, connection.model);
    }
}

TEST_F(GenerationMetadataTest, SummaryCarriesOnlyTheSummaryPreferencesAtVersionFive)
{
    preferences_.summaryLength.set(SummaryLengthPreference::long_);
    // Three spaces have to come back as three spaces: the metadata keeps the instructions
    // untrimmed.
    preferences_.summaryInstructions.set("   ");
    // A decoy. The translation language must leave no trace in a summary's metadata.
    preferences_.translationTargetLanguage.set(OutputLanguagePreference::german);

    // The stored value and the text expected in the metadata: "zh-Hans" is written out as "Chinese
    // (Simplified)", while "source" stays as it is.
    const std::pair<std::string, std::string> languages[] = {
        {"source", "source"},
        {"zh-Hans", "Chinese (Simplified)"},
        {"uk", "Ukrainian"},
    };
    for (const auto& [stored, written] : languages) {
        SCOPED_TRACE(stored);
        preferences_.summaryLanguage.set(*SummaryLanguagePreference::fromRawValue(stored));

        const auto result = metadata(OrvaneAction::summarize);

        EXPECT_EQ(result.promptVersion, 5);
        EXPECT_EQ(
            result.promptPreferences.value,
            (OrvanePromptPreferences{SummaryPromptPreferences{SummaryPromptLength::long_, written, "   "}}.value));
    }
}

TEST_F(GenerationMetadataTest, TranslationCarriesOnlyTheTargetLanguageAtVersionFour)
{
    // The decoy the other way round: a German summary language must not show up in a translation's
    // metadata.
    preferences_.summaryLanguage.set(*SummaryLanguagePreference::fromRawValue("de"));
    preferences_.translationTargetLanguage.set(OutputLanguagePreference::simplifiedChinese);

    const auto result = metadata(OrvaneAction::translate);

    EXPECT_EQ(result.promptVersion, 4);
    EXPECT_EQ(result.promptPreferences.value,
              (OrvanePromptPreferences{TranslationPromptPreferences{"Chinese (Simplified)"}}.value));
}

namespace {

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name)
    {
        // qgetenv returns an empty array both for an unset variable and for an empty one, so the
        // check comes first. An unset variable leaves previous_ without a value and is later unset
        // again, not set to empty.
        if (qEnvironmentVariableIsSet(name)) {
            previous_ = qgetenv(name);
        }
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (previous_) {
            qputenv(name_, *previous_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    // The pointer is kept, not the text, so the name must outlive the guard, as a string literal
    // does.
    const char* name_;
    std::optional<QByteArray> previous_;
};

} // namespace

TEST(OrvaneHistoryLocationTest, LiesInTheApplicationsFolderOfTheUserDataFolder)
{
    const ScopedEnvironment dataHome("XDG_DATA_HOME", "/tmp/orvane-data-home");
    EXPECT_EQ(OrvaneHistoryLocation::defaultDirectory(),
              std::filesystem::path("/tmp/orvane-data-home/org.orvane.Orvane/OrvaneHistory"));
}

TEST(OrvaneHistoryLocationTest, FallsBackToTheHomeFoldersDataFolder)
{
    const ScopedEnvironment home("HOME", "/tmp/orvane-home");
    EXPECT_EQ(OrvaneHistoryLocation::directory({}),
              std::filesystem::path("/tmp/orvane-home/.local/share/org.orvane.Orvane/OrvaneHistory"));
    // An empty XDG_DATA_HOME has to count as unset, giving the same folder under HOME. The guard
    // for HOME is still in force here.
    const ScopedEnvironment dataHome("XDG_DATA_HOME", "");
    EXPECT_EQ(OrvaneHistoryLocation::defaultDirectory(),
              std::filesystem::path("/tmp/orvane-home/.local/share/org.orvane.Orvane/OrvaneHistory"));
}
