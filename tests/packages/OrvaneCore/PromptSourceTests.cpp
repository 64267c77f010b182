/*
 * Checks how the copied text and its origin reach the source part of a prompt payload, for the
 * summary and the translation composer alike. The first two tests read the finished payloads from
 * both composers and compare the content type and the application object. The last feeds broken
 * UTF-8 through one field at a time and expects the composer to throw instead of returning a
 * prompt.
 */
#include "PromptTestSupport.h"

#include "OrvaneCore/PromptEncodingError.h"

#include <gtest/gtest.h>

#include <functional>

using Resolution = CopySourceApplication::Resolution;

TEST(PromptSource, MapsEveryCopiedContentType)
{
    // Links and images keep their own type; phone numbers and email addresses are written as plain
    // text.
    const std::pair<CopiedContentType, const char*> cases[] = {
        {CopiedContentType::text, "text"},        {CopiedContentType::link, "link"},
        {CopiedContentType::phoneNumber, "text"}, {CopiedContentType::email, "text"},
        {CopiedContentType::image, "image"},
    };
    for (const auto& [type, written] : cases) {
        for (const auto& [composer, payload] : bothPayloads("x", copiedFrom(std::nullopt, type))) {
            // The trace names the composer and the type, as the same expectation runs for both
            // composers.
            SCOPED_TRACE(composer + " " + std::string(rawValue(type)));
            EXPECT_EQ(payload.at("source").at("content_type"), written);
        }
    }
}

TEST(PromptSource, NamesTheApplicationByItsNameThenIdentifierThenPlaceholder)
{
    struct Case {
        const char* name;
        std::optional<CopySourceApplication> application;
        nlohmann::json written;
    };
    // The name falls back from the application name to the bundle identifier and then to a fixed
    // placeholder. The fallback applies to a missing name, not an empty one, so "" is kept. With
    // no application at all, an empty object is written and no placeholder appears.
    const Case cases[] = {
        {"no application", std::nullopt, nlohmann::json::object()},
        {"name and identifier",
         CopySourceApplication{"org.gnome.Terminal", "Terminal", Resolution::explicitPasteboardMetadata},
         {{"bundle_identifier", "org.gnome.Terminal"},
          {"name", "Terminal"},
          {"resolution", "explicitPasteboardMetadata"}}},
        {"identifier only",
         CopySourceApplication{"org.gnome.Terminal", std::nullopt, Resolution::inferredFrontmost},
         {{"bundle_identifier", "org.gnome.Terminal"},
          {"name", "org.gnome.Terminal"},
          {"resolution", "inferredFrontmost"}}},
        {"name only",
         CopySourceApplication{std::nullopt, "Files", Resolution::inferredFrontmost},
         {{"name", "Files"}, {"resolution", "inferredFrontmost"}}},
        {"neither",
         CopySourceApplication{std::nullopt, std::nullopt, Resolution::universalClipboard},
         {{"name", "Unknown application"}, {"resolution", "universalClipboard"}}},
        {"empty name kept",
         CopySourceApplication{"org.gnome.Terminal", "", Resolution::inferredFrontmost},
         {{"bundle_identifier", "org.gnome.Terminal"}, {"name", ""}, {"resolution", "inferredFrontmost"}}},
    };
    for (const auto& test : cases) {
        for (const auto& [composer, payload] : bothPayloads("x", copiedFrom(test.application))) {
            SCOPED_TRACE(composer + ": " + test.name);
            // The whole object is compared, so a missing bundle identifier must mean a missing
            // key; a null value would fail.
            EXPECT_EQ(payload.at("source").at("application"), test.written);
        }
    }
}

TEST(PromptSource, RefusesTextThatIsNotUtf8)
{
    const auto application = [](std::optional<std::string> identifier, std::optional<std::string> name) {
        return copiedFrom(CopySourceApplication{std::move(identifier), std::move(name), Resolution::inferredFrontmost});
    };
    using Compose = std::function<AITextPrompt(const std::string& bad)>;
    // Each entry puts the bad text into a single field and valid text into the rest, so an
    // exception can be traced to that field. The summary text and the additional instructions
    // place the bad bytes after valid ones, so checking just the start of the text is not enough.
    const std::pair<const char*, Compose> fields[] = {
        {"summary source text",
         [](const std::string& bad) {
             return SummaryPromptComposer::compose("ok " + bad, copiedFrom(std::nullopt), shortSummaryIn("source"));
         }},
        {"application name",
         [&](const std::string& bad) {
             return SummaryPromptComposer::compose("ok", application("org.example", bad), shortSummaryIn("source"));
         }},
        {"bundle identifier",
         [&](const std::string& bad) {
             // Without a name, the identifier also serves as the written name, so the bad bytes
             // would reach the payload twice.
             return TranslationPromptComposer::compose("ok", application(bad, std::nullopt),
                                                       TranslationPromptPreferences{"English"});
         }},
        {"additional instructions",
         [](const std::string& bad) {
             return SummaryPromptComposer::compose("ok", copiedFrom(std::nullopt),
                                                   shortSummaryIn("source", " " + bad + "\n"));
         }},
        {"summary language",
         [](const std::string& bad) {
             return SummaryPromptComposer::compose("ok", copiedFrom(std::nullopt), shortSummaryIn(bad));
         }},
        {"translation source text",
         [](const std::string& bad) {
             return TranslationPromptComposer::compose(bad, copiedFrom(std::nullopt),
                                                       TranslationPromptPreferences{"English"});
         }},
        {"target language",
         [](const std::string& bad) {
             return TranslationPromptComposer::compose("ok", copiedFrom(std::nullopt),
                                                       TranslationPromptPreferences{bad});
         }},
    };
    // Each sequence breaks UTF-8 in its own way. 0xFF never occurs in it, 0xC3 needs a following
    // byte, and 0x80 cannot start a character. ED A0 80 would decode to the surrogate U+D800, and
    // C0 AF spells the slash, 0x2F, in two bytes where one is required.
    const std::pair<const char*, std::string> sequences[] = {
        {"stray byte", "\xFF"},
        {"cut-off sequence", "caf\xC3"},
        {"lone continuation byte", "\x80x"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"overlong slash", "\xC0\xAF"},
    };
    // Seven fields and five sequences give 35 combinations, and the trace names both.
    for (const auto& [field, compose] : fields) {
        for (const auto& [sequence, bad] : sequences) {
            SCOPED_TRACE(std::string(field) + ": " + sequence);
            try {
                compose(bad);
                // ADD_FAILURE records the failure and lets the loop go on, while FAIL would return
                // and hide the remaining combinations.
                ADD_FAILURE() << "composed a prompt from text that is not UTF-8";
            } catch (const PromptEncodingError& error) {
                // An exception of another type is not caught here and fails the test.
                EXPECT_TRUE(std::holds_alternative<PromptEncodingError::InvalidUTF8>(error.reason()));
            }
        }
    }
}
