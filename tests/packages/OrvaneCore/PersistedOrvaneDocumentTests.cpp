/*
 * Pins the JSON format in which a history item is stored: the exact text written, what a reader
 * tolerates, and what it refuses. Most tests take a valid example document, change it as a JSON
 * value and decode it again, and some then encode the item to see what is kept. Decoding builds a
 * normal item, so the ordering and dating rules of items apply to stored data too. An unsupported
 * schema version and a malformed document are reported by different exception types.
 */
#include "HistoryFixtures.h"

#include "OrvaneCore/OrvaneHistoryStoreError.h"
#include "OrvaneCore/PersistedOrvaneDocument.h"
#include "Support/JsonDecodingError.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Upper case is the written form. The example document holds the same identifier in lower case, so
// comparing the two shows that case does not matter when reading.
const char* const exampleId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

// A valid document with one summary, as a JSON value to vary in tests.
nlohmann::json exampleDocument()
{
    // The optional parts are left out: source application, authentication method, model and finish
    // reason. Dates are in milliseconds, so 1700000012500 stands for 1,700,000,012.5 seconds.
    return nlohmann::json::parse(R"({"item":{"createdAt":1700000000000,"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
        "metadata":{"contentType":"text"},
        "outputs":[{"generatedAt":1700000012500,"generationMetadata":{"promptPreferences":{"action":"summarize",
        "summary":{"additionalInstructions":"","language":"source","length":"short"}},"promptVersion":5,
        "providerIdentifier":"openAI"},"text":"A summary."}],"sourceText":"Copied text","updatedAt":1700000012500},
        "schemaVersion":1})");
}

// Goes through text, so the real parser runs. Exceptions pass on to the caller, which the tests
// for refused documents rely on.
OrvaneHistoryItem decode(const nlohmann::json& document)
{
    return PersistedOrvaneDocument::decode(document.dump()).item;
}

} // namespace

TEST(PersistedOrvaneDocument, WritesTheDocumentCompactWithSortedKeysAndMillisecondDates)
{
    // No updatedAt is given, so the item takes the date of its summary, and 1700000012500 is
    // expected in both places.
    const auto item = itemAt(1'700'000'000, {summaryAt(1'700'000'012.5)}, std::nullopt, uuid(exampleId));
    // The whole text is compared, which fixes the key order, the lack of spaces, the upper-case
    // identifier and whole milliseconds without a decimal point. There is no finishReason key,
    // because the output has none.
    EXPECT_EQ(PersistedOrvaneDocument::encode(item),
              R"({"item":{"createdAt":1700000000000,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
              R"("metadata":{"contentType":"text","sourceApplication":{"bundleIdentifier":"org.example.Editor",)"
              R"("localizedName":"Editor","resolution":"explicitPasteboardMetadata"}},)"
              R"("outputs":[{"generatedAt":1700000012500,"generationMetadata":{"authMethodIdentifier":"apiKey",)"
              R"("modelIdentifier":"gpt-5.4","promptPreferences":{"action":"summarize","summary":)"
              R"({"additionalInstructions":"","language":"source","length":"short"}},"promptVersion":5,)"
              R"("providerIdentifier":"openAI"},"text":"A summary."}],"sourceText":"Copied text",)"
              R"("updatedAt":1700000012500},"schemaVersion":1})");

    // An item without outputs still writes an empty array, and its updatedAt falls back to
    // createdAt.
    const auto pending = itemAt(1'700'000'000, {}, std::nullopt, uuid(exampleId));
    EXPECT_NE(PersistedOrvaneDocument::encode(pending).find(
                  R"("outputs":[],"sourceText":"Copied text","updatedAt":1700000000000})"),
              std::string::npos);
}

TEST(PersistedOrvaneDocument, RoundTripsEveryField)
{
    // The text mixes non-ASCII letters, quotes and a line break to exercise escaping. The
    // fractions .25, .5 and .125 are exact in binary and give whole milliseconds, so the dates can
    // be compared for equality. updatedAt is later than both outputs and must come back as given.
    const OrvaneHistoryItem item(
        Uuid::random(), "Ünïcödé / \"quoted\"\n", CopyMetadata{std::nullopt, CopiedContentType::link},
        {translationAt(1'700'000'100.25), summaryAt(1'700'000'050.5)}, Date{1'700'000'000.125}, Date{1'700'000'200});
    EXPECT_EQ(PersistedOrvaneDocument::decode(PersistedOrvaneDocument::encode(item)).item, item);
}

TEST(PersistedOrvaneDocument, ReadsWhatTheFormatAllows)
{
    auto document = exampleDocument();
    // Unknown keys are added at three levels, and each must be passed over without an error.
    document["unknown"] = true;
    document["item"]["extra"] = {1, 2};
    document["item"]["outputs"][0]["extra"] = "x";
    // An explicit null in an optional field reads the same as a missing key.
    document["item"]["outputs"][0]["generationMetadata"]["authMethodIdentifier"] = nullptr;
    document["item"]["metadata"]["sourceApplication"] = nullptr;
    const auto item = decode(document);
    EXPECT_EQ(item.id(), uuid(exampleId)) << "lower-case identifiers are read";
    EXPECT_EQ(item.metadata().sourceApplication, std::nullopt);
    const auto& metadata = item.outputs().at(0).generationMetadata;
    EXPECT_EQ(metadata.authMethodIdentifier, std::nullopt);
    EXPECT_EQ(metadata.modelIdentifier, std::nullopt);
    // Empty optional fields are dropped on writing, not written as null, even though the document
    // that was read held a null.
    const auto written = nlohmann::json::parse(PersistedOrvaneDocument::encode(item));
    EXPECT_FALSE(written["item"]["outputs"][0]["generationMetadata"].contains("authMethodIdentifier"));
    EXPECT_FALSE(written["item"]["outputs"][0]["generationMetadata"].contains("modelIdentifier"));
}

// A cut-short answer keeps its reason in its ascending place; a reason this version does not
// know is left out, and the rest of the document is read.
TEST(PersistedOrvaneDocument, AnOutputCutShortKeepsItsReasonAndAnUnknownReasonIsLeftOut)
{
    // One document serves all four cases, since each pass overwrites the same finishReason key.
    auto document = exampleDocument();
    for (const auto& [written, read] : std::vector<std::pair<nlohmann::json, std::optional<OrvaneFinishReason>>>{
             {"length", OrvaneFinishReason::length},
             {"contentFilter", OrvaneFinishReason::contentFilter},
             {"somethingNewer", std::nullopt},
             {42, std::nullopt},
         }) {
        SCOPED_TRACE(written.dump());
        document["item"]["outputs"][0]["finishReason"] = written;
        const auto item = decode(document);
        // A wrong type, the number 42, is treated like an unknown name. Other fields are stricter:
        // a number as model identifier makes the whole document malformed.
        EXPECT_EQ(item.outputs().at(0).finishReason, read);
        EXPECT_EQ(item.outputs().at(0).text, "A summary.");
        const std::string encoded = PersistedOrvaneDocument::encode(item);
        if (read) {
            // Keys are sorted, so finishReason has to stand directly before generatedAt.
            EXPECT_NE(encoded.find(R"("finishReason":")" + written.get<std::string>()
                                   + R"(","generatedAt":1700000012500,"generationMetadata")"),
                      std::string::npos)
                << encoded;
        } else {
            EXPECT_EQ(encoded.find("finishReason"), std::string::npos) << encoded;
        }
    }
}

TEST(PersistedOrvaneDocument, NormalisesTheItemAsItIsRead)
{
    auto document = exampleDocument();
    auto& outputs = document["item"]["outputs"];
    // This is a copy, not a reference, so changing it leaves the original summary in the document
    // as it was.
    auto olderSummary = outputs[0];
    olderSummary["generatedAt"] = 1700000001000;
    olderSummary["text"] = "Older.";
    auto translation = outputs[0];
    // The action decides which member is read; the stray summary object beside the translation has
    // no valid fields and must do no harm.
    translation["generationMetadata"]["promptPreferences"] = {
        {"action", "translate"}, {"translation", {{"targetLanguage", "German"}}}, {"summary", {{"stray", true}}}};
    // The list is deliberately out of order and has two summaries. The reader must drop the older
    // one and put the summary before the translation.
    outputs = {translation, outputs[0], olderSummary};
    // This lies after createdAt but 7.5 seconds before the newest output, so the stored value
    // cannot stand.
    document["item"]["updatedAt"] = 1700000005000;

    const auto item = decode(document);
    ASSERT_EQ(item.outputs().size(), 2u);
    EXPECT_EQ(item.outputs()[0].text, "A summary.");
    EXPECT_EQ(item.outputs()[1].generationMetadata.promptPreferences,
              OrvanePromptPreferences{TranslationPromptPreferences{"German"}});
    EXPECT_EQ(item.updatedAt(), Date{1'700'000'012.5}) << "raised to the newest generation date";
}

TEST(PersistedOrvaneDocument, KeepsFractionalMilliseconds)
{
    auto document = exampleDocument();
    document["item"]["createdAt"] = 1700000000123.456;
    // Doubles of this size are about 0.00024 apart, so the tolerance leaves room for a few steps
    // of rounding when units are converted.
    EXPECT_NEAR(decode(document).createdAt().millisecondsSince1970(), 1700000000123.456, 1e-3);

    // 0.0005 seconds is half a millisecond, which must be written as 0.5 and not rounded to a
    // whole number.
    const auto item = itemAt(0.0005, {}, std::nullopt, uuid(exampleId));
    EXPECT_NE(PersistedOrvaneDocument::encode(item).find(R"("createdAt":0.5,)"), std::string::npos);
}

TEST(PersistedOrvaneDocument, ReportsAnUnsupportedSchemaVersion)
{
    auto document = exampleDocument();
    document["schemaVersion"] = 2;
    // The item is broken as well, so this passes only if the version is checked before the item is
    // read. Otherwise a newer format would be reported as a malformed document.
    document["item"] = "not even an item";
    try {
        decode(document);
        FAIL() << "expected an unsupported version";
    } catch (const OrvaneHistoryStoreError& error) {
        EXPECT_EQ(std::get<OrvaneHistoryStoreError::UnsupportedSchemaVersion>(error.reason()).version, 2);
        EXPECT_EQ(error.description(), "Unsupported orvane history schema version: 2.");
    }
}

TEST(PersistedOrvaneDocument, RejectsEveryMalformedDocument)
{
    using Edit = std::function<void(nlohmann::json&)>;
    // Each edit spoils one thing in an otherwise valid document. Some are close to valid: a UUID
    // without hyphens, a prompt version of 5.5, or "Summarize" with a capital letter.
    const std::vector<std::pair<const char*, Edit>> cases = {
        {"no schema version", [](auto& d) { d.erase("schemaVersion"); }},
        {"schema version as text", [](auto& d) { d["schemaVersion"] = "1"; }},
        {"top level array", [](auto& d) { d = nlohmann::json::array({d}); }},
        {"no item", [](auto& d) { d.erase("item"); }},
        {"null item", [](auto& d) { d["item"] = nullptr; }},
        {"identifier not a UUID", [](auto& d) { d["item"]["id"] = "E621E1F8C36C495A93FC0C247A3E6E5F"; }},
        {"identifier missing", [](auto& d) { d["item"].erase("id"); }},
        {"unknown content type", [](auto& d) { d["item"]["metadata"]["contentType"] = "video"; }},
        {"no content type", [](auto& d) { d["item"]["metadata"].erase("contentType"); }},
        {"unknown resolution",
         [](auto& d) {
             // An unknown resolution refuses the document, unlike an unknown finish reason, which
             // is just left out.
             d["item"]["metadata"]["sourceApplication"] = {{"resolution", "guessed"}};
         }},
        {"outputs not an array", [](auto& d) { d["item"]["outputs"] = nlohmann::json::object(); }},
        {"source text a number", [](auto& d) { d["item"]["sourceText"] = 3; }},
        {"date as text", [](auto& d) { d["item"]["createdAt"] = "1700000000000"; }},
        {"updatedAt missing", [](auto& d) { d["item"].erase("updatedAt"); }},
        {"fractional prompt version",
         [](auto& d) { d["item"]["outputs"][0]["generationMetadata"]["promptVersion"] = 5.5; }},
        {"unknown summary length",
         [](auto& d) {
             d["item"]["outputs"][0]["generationMetadata"]["promptPreferences"]["summary"]["length"] = "medium";
         }},
        {"summarize without summary",
         [](auto& d) {
             // The translation settings are valid, but they must not stand in for the missing
             // summary that the action asks for.
             d["item"]["outputs"][0]["generationMetadata"]["promptPreferences"] = {
                 {"action", "summarize"}, {"translation", {{"targetLanguage", "German"}}}};
         }},
        {"unknown action",
         [](auto& d) { d["item"]["outputs"][0]["generationMetadata"]["promptPreferences"]["action"] = "Summarize"; }},
        {"provider missing",
         [](auto& d) { d["item"]["outputs"][0]["generationMetadata"].erase("providerIdentifier"); }},
        {"model identifier a number",
         [](auto& d) { d["item"]["outputs"][0]["generationMetadata"]["modelIdentifier"] = 4; }},
    };
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        // A fresh document for each case keeps one edit from hiding the effect of the next.
        auto document = exampleDocument();
        edit(document);
        EXPECT_THROW(decode(document), JsonDecodingError);
    }
    // These bytes go straight to the decoder because no JSON value can stand for them. The last is
    // well formed except for the byte 0xFF, which is not valid UTF-8.
    for (const char* bytes : {"", "{", "not json", "{\"schemaVersion\":1,\"item\":{\"id\":\"\xff\"}}"}) {
        EXPECT_THROW(PersistedOrvaneDocument::decode(bytes), JsonDecodingError) << bytes;
    }
}
