#include "PromptTestSupport.h"

#include <gtest/gtest.h>

TEST(SummaryPromptComposer, WritesThePayloadSortedPrettyAndUnescaped)
{
    const CopyMetadata metadata =
        copiedFrom(CopySourceApplication{.bundleIdentifier = "org.gnome.TextEditor",
                                         .localizedName = "Text Editor",
                                         .resolution = CopySourceApplication::Resolution::explicitPasteboardMetadata},
                   CopiedContentType::link);
    const SummaryPromptPreferences preferences{
        .length = SummaryPromptLength::long_, .language = "Ukrainian", .additionalInstructions = "\n  Keep names.\t\n"};

    const AITextPrompt prompt = SummaryPromptComposer::compose(
        "См. https://example.org/a/b — \"quoted\" \\ tab\t\x01 👋\nnext", metadata, preferences);

    EXPECT_EQ(prompt.input, R"json({
  "source": {
    "application": {
      "bundle_identifier": "org.gnome.TextEditor",
      "name": "Text Editor",
      "resolution": "explicitPasteboardMetadata"
    },
    "content_type": "link",
    "text": "См. https://example.org/a/b — \"quoted\" \\ tab\t\u0001 👋\nnext"
  },
  "task": "summarize",
  "user_preferences": {
    "additional_instructions": "Keep names.",
    "language": "Ukrainian",
    "length": "long"
  }
})json");
}

TEST(SummaryPromptComposer, TrimsOnlyTheAdditionalInstructions)
{
    struct Case {
        const char* name;
        std::string additionalInstructions;
        std::optional<std::string> written;
    };
    const Case cases[] = {
        {"untouched", "Use bullet points.", "Use bullet points."},
        {"blanks and line breaks around", " \t\r\n Use bullet points.\n\n ", "Use bullet points."},
        {"inner breaks kept", "\nFirst line.\n\n  Second line.\n", "First line.\n\n  Second line."},
        {"Unicode blanks and separators", "\u00A0\u3000Kurz.\u2028\u0085", "Kurz."},
        {"empty", "", std::nullopt},
        {"only blanks and line breaks", " \n\t\r\n\u2029 ", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto payload = nlohmann::json::parse(
            SummaryPromptComposer::compose("  Source text.\n", copiedFrom(std::nullopt),
                                           shortSummaryIn(" source ", test.additionalInstructions))
                .input);
        const auto& preferences = payload.at("user_preferences");
        if (test.written) {
            EXPECT_EQ(preferences.at("additional_instructions"), *test.written);
        } else {
            EXPECT_FALSE(preferences.contains("additional_instructions"));
        }
        EXPECT_EQ(preferences.size(), test.written ? 3u : 2u);
        EXPECT_EQ(preferences.at("language"), " source ");
        EXPECT_EQ(preferences.at("length"), "short");
        EXPECT_EQ(payload.at("source").at("text"), "  Source text.\n");
    }
}

TEST(SummaryPromptComposer, WritesAnEmptySourceAndAnUnknownLanguageUnchanged)
{
    const auto payload = nlohmann::json::parse(
        SummaryPromptComposer::compose("", copiedFrom(std::nullopt), shortSummaryIn("Klingon")).input);
    EXPECT_EQ(payload, nlohmann::json::parse(R"({
        "source": {"application": {}, "content_type": "text", "text": ""},
        "task": "summarize",
        "user_preferences": {"language": "Klingon", "length": "short"}
    })"));
}
