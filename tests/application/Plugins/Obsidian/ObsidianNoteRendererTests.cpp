/*
 * Pins down the file name and the Markdown content that the note renderer makes from a fixed test
 * item and output. A name joins a local time stamp, the action, a cleaned title and a short item
 * tag; the content is a front matter block with UTC times, then the result text. Because the stamp
 * follows the process's time zone, the tests that compare it set the zone first through a scoped
 * guard and call the renderer while that guard is alive.
 */
#include "ObsidianTestRecords.h"
#include "Plugins/Obsidian/ObsidianNoteRenderer.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <ctime>
#include <optional>
#include <string>

namespace {

// Sets the process's time zone for one test and puts the earlier one back.
class TimeZoneOverride {
public:
    // The zone is a POSIX TZ string, whose offset counts westwards: CET-1 is one hour ahead of
    // UTC, EST5 five hours behind. The setting holds for the whole process, so two of these must
    // not overlap on different threads.
    explicit TimeZoneOverride(const char* zone)
    {
        // An unset TZ and an empty one mean different things to the C library, so an unset one is
        // remembered as an empty optional and undone by unsetting.
        if (qEnvironmentVariableIsSet("TZ")) {
            previous_ = qgetenv("TZ");
        }
        qputenv("TZ", zone);
        // The C library may go on using the zone it read earlier until tzset makes it read TZ
        // again.
        tzset();
    }
    ~TimeZoneOverride()
    {
        if (previous_) {
            qputenv("TZ", *previous_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<QByteArray> previous_;
};

std::string repeated(std::string_view piece, int count)
{
    std::string text;
    for (int index = 0; index < count; ++index) {
        text += piece;
    }
    return text;
}

} // namespace

TEST(ObsidianNoteRenderer, NamesTheNoteByLocalTimeActionCleanedTitleAndItemTag)
{
    const TimeZoneOverride zone("UTC0");
    // 66 of these take 198 bytes and a 67th would make 201, so the byte limit cuts before the
    // limit of 72 characters does.
    const std::string cjk72 = repeated("\u6771", 72);                            // 3 bytes each: 216 bytes
    // An e with five combining marks counts as one character of 1 + 5 * 2 = 11 bytes. 18 of them
    // take 198 bytes, a nineteenth would make 209.
    const std::string stacked = repeated("e\u0301\u0302\u0303\u0304\u0306", 72); // 11 bytes per character
    struct Case {
        std::string text;
        std::string title;
    };
    // A space becomes a hyphen, while an ampersand, slash, colon or tab goes without a
    // replacement: dropping the ampersand leaves its two spaces, hence two hyphens. A title with
    // nothing usable left becomes "result". In the row of seven words, these and their spaces take
    // 34 characters, so 38 of the 60 x fit into 72.
    const Case cases[] = {
        {"Quarterly results beat expectations", "Quarterly-results-beat-expectations"},
        {"# Tips & tricks: part 2", "Tips--tricks-part-2"},
        {"\U0001F389 !!! ~ \U0001F680", "result"},
        {"**", "result"}, // the title extractor gives nothing
        {"Caf\u00E9 \u043F\u0440\u0438\u0432\u0435\u0442/\u6771\u4EAC: a\tb",
         "Caf\u00E9-\u043F\u0440\u0438\u0432\u0435\u0442\u6771\u4EAC-ab"},
        {repeated("abcdefghij", 8), repeated("abcdefghij", 7) + "ab"}, // 80 characters, cut to 72
        {"one two three four five six seven " + repeated("x", 60),
         "one-two-three-four-five-six-seven-" + repeated("x", 38)},
        // 72 characters that take more than 200 bytes are cut to whole characters within 200.
        {cjk72, repeated("\u6771", 66)},
        {stacked, repeated("e\u0301\u0302\u0303\u0304\u0306", 18)},
        {"e" + repeated("\u0301", 150), "result"}, // one character of 301 bytes
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        const auto name = ObsidianNoteRenderer::fileName(obsidianTestItem(), obsidianTestOutput(testCase.text));
        EXPECT_EQ(name, "2025-03-04-081502-summarize-" + testCase.title + "-1a2b3c4d.md");
        // Around the title stand 28 bytes before and 12 after, so a title of 200 bytes gives the
        // longest name, 240.
        EXPECT_LE(name.size(), 240u);
    }
    EXPECT_EQ(ObsidianNoteRenderer::fileName(obsidianTestItem(), obsidianTestOutput("Hallo", OrvaneAction::translate)),
              "2025-03-04-081502-translate-Hallo-1a2b3c4d.md");
}

TEST(ObsidianNoteRenderer, StampsTheNameInLocalTimeAndTheFrontMatterInUtcRoundingSecondsDown)
{
    struct Case {
        const char* zone;
        double generatedAt;
        std::string stamp;
        std::string generatedAtField;
    };
    // Rounding goes down, not towards zero: -1.5 becomes -2, which is 23:59:58, where cutting off
    // the fraction would give 23:59:59. The last row becomes -1, so the local stamp is already in
    // 1970 while the UTC field is still in 1969.
    const Case cases[] = {
        {"CET-1", obsidianTestGeneratedAt, "2025-03-04-091502", "2025-03-04T08:15:02Z"},
        {"EST5", obsidianTestGeneratedAt + 0.999, "2025-03-04-031502", "2025-03-04T08:15:02Z"},
        {"UTC0", -1.5, "1969-12-31-235958", "1969-12-31T23:59:58Z"},
        {"CET-1", -0.25, "1970-01-01-005959", "1969-12-31T23:59:59Z"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.zone + std::string(" ") + std::to_string(testCase.generatedAt));
        const TimeZoneOverride zone(testCase.zone);
        const auto output = obsidianTestOutput("Title", OrvaneAction::summarize, Date{testCase.generatedAt});
        EXPECT_EQ(ObsidianNoteRenderer::fileName(obsidianTestItem(), output),
                  testCase.stamp + "-summarize-Title-1a2b3c4d.md");
        EXPECT_NE(ObsidianNoteRenderer::content(obsidianTestItem(), output)
                      .find("\ngenerated_at: \"" + testCase.generatedAtField + "\"\n"),
                  std::string::npos);
    }
}

TEST(ObsidianNoteRenderer, WritesTheFrontMatterEscapedAndTheTextUnchanged)
{
    // With a zone other than UTC, a front matter time written in local time would be an hour off
    // and fail the comparison.
    const TimeZoneOverride zone("CET-1");
    auto output = obsidianTestOutput("# Result\n\n\"Quoted\" \\ text\n");
    output.generationMetadata.providerIdentifier = "open\"ai\\x";
    // Line feed and carriage return must be escaped to keep the value on its line; the tab is
    // expected to pass through as it is.
    output.generationMetadata.modelIdentifier = "line\nbreak\rand\ttab";
    const CopyMetadata metadata{
        .sourceApplication =
            CopySourceApplication{.bundleIdentifier = "org.kde.kate",
                                  .localizedName = "Kate \"editor\"",
                                  .resolution = CopySourceApplication::Resolution::explicitPasteboardMetadata},
        .contentType = CopiedContentType::phoneNumber,
    };
    EXPECT_EQ(ObsidianNoteRenderer::content(obsidianTestItem(metadata), output),
              "---\n"
              "source_application: \"Kate \\\"editor\\\"\"\n"
              "source_bundle_id: \"org.kde.kate\"\n"
              "source_resolution: \"explicitPasteboardMetadata\"\n"
              "content_type: \"Phone number\"\n"
              "action: \"summarize\"\n"
              "provider: \"open\\\"ai\\\\x\"\n"
              "model: \"line\\nbreak\\rand\ttab\"\n"
              "prompt_version: 7\n"
              "copied_at: \"2025-03-04T07:15:02Z\"\n"
              "generated_at: \"2025-03-04T08:15:02Z\"\n"
              "---\n"
              "\n"
              "# Result\n\n\"Quoted\" \\ text\n");
}

TEST(ObsidianNoteRenderer, FallsBackForAMissingSourceApplicationAndModel)
{
    auto output = obsidianTestOutput("Text", OrvaneAction::translate);
    output.generationMetadata.modelIdentifier.reset();
    const CopyMetadata byIdentifierOnly{
        .sourceApplication = CopySourceApplication{.bundleIdentifier = "org.gnome.TextEditor",
                                                   .resolution = CopySourceApplication::Resolution::universalClipboard},
        .contentType = CopiedContentType::link,
    };
    struct Case {
        CopyMetadata metadata;
        std::string sourceLines;
    };
    // The application name falls back to the bundle identifier, and without that to a fixed text.
    // The identifier field itself stays empty instead of taking the fixed text.
    const Case cases[] = {
        {CopyMetadata{}, "source_application: \"Unknown application\"\nsource_bundle_id: \"\"\n"
                         "source_resolution: \"unknown\"\ncontent_type: \"Text\"\n"},
        {byIdentifierOnly, "source_application: \"org.gnome.TextEditor\"\nsource_bundle_id: \"org.gnome.TextEditor\"\n"
                           "source_resolution: \"universalClipboard\"\ncontent_type: \"Link\"\n"},
    };
    for (const auto& testCase : cases) {
        const auto note = ObsidianNoteRenderer::content(obsidianTestItem(testCase.metadata), output);
        // The 4 is the length of the opening "---" and its line break, so the source lines must
        // come first in the block.
        EXPECT_EQ(note.substr(0, 4 + testCase.sourceLines.size()), "---\n" + testCase.sourceLines);
        EXPECT_NE(note.find("\naction: \"translate\"\nprovider: \"openAI\"\nmodel: \"\"\nprompt_version: 7\n"),
                  std::string::npos);
        // The text ends the note as given, with no line break added.
        EXPECT_TRUE(note.ends_with("---\n\nText"));
    }
}
