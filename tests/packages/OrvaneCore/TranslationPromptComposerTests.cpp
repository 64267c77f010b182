#include "PromptTestSupport.h"

#include <gtest/gtest.h>

TEST(TranslationPromptComposer, WritesThePayloadSortedPrettyAndUnescaped)
{
    const CopyMetadata metadata =
        copiedFrom(CopySourceApplication{.bundleIdentifier = "org.kde.konsole",
                                         .localizedName = std::nullopt,
                                         .resolution = CopySourceApplication::Resolution::universalClipboard},
                   CopiedContentType::image);

    const AITextPrompt prompt = TranslationPromptComposer::compose("## Visible text\nÜber C:\\temp/ç \"ok\"", metadata,
                                                                   TranslationPromptPreferences{"Ukrainian"});

    EXPECT_EQ(prompt.input, R"json({
  "source": {
    "application": {
      "bundle_identifier": "org.kde.konsole",
      "name": "org.kde.konsole",
      "resolution": "universalClipboard"
    },
    "content_type": "image",
    "text": "## Visible text\nÜber C:\\temp/ç \"ok\""
  },
  "task": "translate",
  "user_preferences": {
    "target_language": "Ukrainian"
  }
})json");
}

TEST(TranslationPromptComposer, WritesTheTargetLanguageExactlyAsGiven)
{
    for (const std::string language : {"Ukrainian", "  Ukrainian \n", "", "Português (Brasil)"}) {
        SCOPED_TRACE(language);
        const auto payload =
            nlohmann::json::parse(TranslationPromptComposer::compose(" text ", copiedFrom(std::nullopt),
                                                                     TranslationPromptPreferences{language})
                                      .input);
        EXPECT_EQ(payload.at("user_preferences"), nlohmann::json({{"target_language", language}}));
        EXPECT_EQ(payload.at("task"), "translate");
        EXPECT_EQ(payload.at("source").at("text"), " text ");
    }
}
