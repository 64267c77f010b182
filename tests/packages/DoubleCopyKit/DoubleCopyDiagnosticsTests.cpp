/*
 * Checks the records that describe what the double-copy detector saw: detection results, keyboard
 * evidence, payload summaries, snapshots and the event that wraps an observation or a mutation.
 * The first four are written to JSON and read back, and results and summaries are stored as an
 * object whose one key names the case. Two template helpers serve these record types, one for
 * exact round trips and one for texts that must be refused. Snapshots contain a payload summary
 * and a source application, so a change to either form also shows in the snapshot tests. Events
 * are tested for equality alone.
 */
#include "DoubleCopyKit/CopiedPasteboardPayloadSummary.h"
#include "DoubleCopyKit/CopiedTextFingerprint.h"
#include "DoubleCopyKit/DoubleCopyDetectionResult.h"
#include "DoubleCopyKit/DoubleCopyDetectorDiagnostic.h"
#include "DoubleCopyKit/DoubleCopyDiagnosticEvent.h"
#include "DoubleCopyKit/DoubleCopyInputEvidence.h"
#include "DoubleCopyKit/PasteboardDiagnosticSnapshot.h"
#include "DoubleCopyKit/PasteboardMutationDiagnostic.h"

#include "Support/JsonDecodingError.h"
#include "Support/JsonFields.h"
#include "Support/JsonStyle.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace {

using Result = DoubleCopyDetectionResult;
using Summary = CopiedPasteboardPayloadSummary;

// Works for a record type with a static fromJson. With no message given, the kind of error counts
// but not its wording; an exception of another type is not caught here and so fails the test.
template <typename Record>
void expectDecodingFails(std::string_view json, std::string_view message = {})
{
    SCOPED_TRACE(std::string(json));
    try {
        Record::fromJson(parseJson(json));
        // Reached only if reading did not throw, so malformed text that decodes is reported
        // instead of passing unnoticed.
        ADD_FAILURE() << "decoded";
    } catch (const JsonDecodingError& error) {
        if (!message.empty()) {
            EXPECT_EQ(error.description(), message);
        }
    }
}

// Goes through JSON text rather than straight from object to object, so that number formatting and
// string escaping are covered too.
template <typename Record>
void expectRoundTrip(const Record& record)
{
    const std::string json = compactSortedJson(record.toJson());
    SCOPED_TRACE(json);
    EXPECT_EQ(Record::fromJson(parseJson(json)), record);
}

// The reader gives this one message both for no known key and for two of them, and results and
// summaries share it.
constexpr std::string_view oneKey = "Invalid number of keys found, expected one.";

// Fields that could be confused hold different values, such as left and right Command or 0.5 and
// 2.25, so swapping such a pair in writing or reading changes the outcome.
const DoubleCopyInputEvidence evidence{.appKitCommandActive = true,
                                       .quartzCommandActive = false,
                                       .cKeyPressed = true,
                                       .leftCommandPressed = false,
                                       .rightCommandPressed = true,
                                       .secondsSinceLastKeyDown = 0.5,
                                       .secondsSinceLastFlagsChanged = 2.25};

} // namespace

TEST(DoubleCopyDetectionResult, WritesOneKeyPerCase)
{
    // A case without data still writes an empty object as its value, and reading refuses null in
    // its place. The numbers 0.05 and 0.12 have no exact binary form, so those rows also need
    // output short enough to match and precise enough to read back equal.
    const std::pair<Result, std::string_view> cases[] = {
        {{Result::Unchanged{}}, R"({"unchanged":{}})"},
        {{Result::Ignored{}}, R"({"ignored":{}})"},
        {{Result::IgnoredInput{}}, R"({"ignoredInput":{}})"},
        {{Result::Armed{}}, R"({"armed":{}})"},
        {{Result::Rearmed{0.5}}, R"({"rearmed":{"interval":0.5}})"},
        {{Result::Suppressed{0.05}}, R"({"suppressed":{"interval":0.05}})"},
        {{Result::Triggered{0.12}}, R"({"triggered":{"interval":0.12}})"},
    };
    for (const auto& [result, json] : cases) {
        SCOPED_TRACE(std::string(json));
        EXPECT_EQ(compactSortedJson(result.toJson()), json);
        EXPECT_EQ(Result::fromJson(parseJson(json)), result);
        // Rearmed and Suppressed must answer false here although they carry an interval just as
        // Triggered does.
        EXPECT_EQ(result.isTrigger(), std::holds_alternative<Result::Triggered>(result.value));
    }
    EXPECT_EQ(Result{Result::Armed{}}.interval(), std::nullopt);
    EXPECT_EQ(Result{Result::Suppressed{0.25}}.interval(), 0.25);
    // The same interval under another case is a different result, so comparing the numbers alone
    // would not do.
    EXPECT_NE(Result{Result::Triggered{0.25}}, Result{Result::Rearmed{0.25}});
    EXPECT_NE(Result{Result::Triggered{0.25}}, Result{Result::Triggered{0.125}});
    // Members that name no case are passed over.
    EXPECT_EQ(Result::fromJson(parseJson(R"({"armed":{},"note":1})")), Result{Result::Armed{}});
}

TEST(DoubleCopyDetectionResult, ReadingRejectsMalformedObjects)
{
    // A key that names no case does not count, so an object holding just "note" fails like an
    // empty one, although the same key beside "armed" is skipped. Two known cases leave the result
    // ambiguous and fail as well.
    expectDecodingFails<Result>(R"({})", oneKey);
    expectDecodingFails<Result>(R"({"note":{}})", oneKey);
    expectDecodingFails<Result>(R"({"armed":{},"triggered":{"interval":0.1}})", oneKey);
    // These rows break other rules, so the wording is left open: a case's value must be an object,
    // the interval must be present and a number, and the whole must be an object rather than a
    // string or an array.
    for (std::string_view json : {
             R"({"armed":null})",
             R"({"armed":true})",
             R"({"unchanged":[]})",
             R"({"rearmed":{}})",
             R"({"triggered":{"interval":"0.1"}})",
             R"({"suppressed":{"interval":null}})",
             R"("armed")",
             R"([{"armed":{}}])",
         }) {
        expectDecodingFails<Result>(json);
    }
}

TEST(DoubleCopyInputEvidence, WritesAndRequiresAllSevenFields)
{
    // The keys appear in alphabetical order, which differs from the order of the struct's fields.
    EXPECT_EQ(
        compactSortedJson(evidence.toJson()),
        R"({"appKitCommandActive":true,"cKeyPressed":true,"leftCommandPressed":false,"quartzCommandActive":false,)"
        R"("rightCommandPressed":true,"secondsSinceLastFlagsChanged":2.25,"secondsSinceLastKeyDown":0.5})");
    expectRoundTrip(evidence);
    // A default record must write all its fields too, because reading accepts none as missing.
    expectRoundTrip(DoubleCopyInputEvidence{});

    // Both damaged versions are copied anew from this object for each key, so an error can be put
    // down to the one field that was removed or mistyped.
    const nlohmann::json complete = evidence.toJson();
    for (const auto& [key, value] : complete.items()) {
        SCOPED_TRACE(key);
        nlohmann::json missing = complete;
        missing.erase(key);
        EXPECT_THROW(DoubleCopyInputEvidence::fromJson(missing), JsonDecodingError);
        nlohmann::json mistyped = complete;
        // Booleans become the number 1 and numbers become the string "1", which are values that a
        // lenient reader might convert; neither may be accepted.
        mistyped[key] = value.is_boolean() ? nlohmann::json(1) : nlohmann::json("1");
        EXPECT_THROW(DoubleCopyInputEvidence::fromJson(mistyped), JsonDecodingError);
    }
}

TEST(CopiedPasteboardPayloadSummary, SummarisesEachKindOfPayload)
{
    const auto text = Summary(CopiedPasteboardPayload{CopiedPasteboardPayload::Text{" \u00e9 "}});
    EXPECT_EQ(text, (Summary{Summary::Text{.value = " \u00e9 ",
                                           .contentType = CopiedContentType::text,
                                           .utf8ByteCount = 4,
                                           .fingerprint = CopiedTextFingerprint::make(" \u00e9 ")}}));
    EXPECT_EQ(std::get<Summary::Text>(Summary(CopiedPasteboardPayload{CopiedPasteboardPayload::Text{"\u00e9"}}).value)
                  .utf8ByteCount,
              2);
    // The payload as built here states no content type, so the summary has to derive it from the
    // text.
    EXPECT_EQ(
        std::get<Summary::Text>(Summary(CopiedPasteboardPayload{CopiedPasteboardPayload::Text{"example.com"}}).value)
            .contentType,
        CopiedContentType::link);

    // The URLs keep the order in which they were copied, unlike the type names of a captured
    // snapshot, which are sorted.
    EXPECT_EQ(Summary(CopiedPasteboardPayload{CopiedPasteboardPayload::FileURLs{{"file:///b", "file:///a"}}}),
              (Summary{Summary::Files{{"file:///b", "file:///a"}}}));
    // Just the type and size of an image are kept, so the filler bytes need not form a real PNG.
    EXPECT_EQ(
        Summary(CopiedPasteboardPayload{CopiedPasteboardPayload::ImageData{std::string(1234, '\xff'), "image/png"}}),
        (Summary{Summary::Image{.typeIdentifier = "image/png", .byteCount = 1234}}));
}

TEST(CopiedPasteboardPayloadSummary, WritesOneKeyPerCase)
{
    // Values that do not fit together, such as a/b as a phone number with fingerprint ff, come
    // back as given, so reading must not recompute them from the text. The file list sits under
    // the key _0, which is written even when the list is empty.
    const std::pair<Summary, std::string_view> cases[] = {
        {{Summary::Text{
             .value = "a/b", .contentType = CopiedContentType::phoneNumber, .utf8ByteCount = 3, .fingerprint = "ff"}},
         R"({"text":{"contentType":"phoneNumber","fingerprint":"ff","utf8ByteCount":3,"value":"a/b"}})"},
        {{Summary::Files{{"file:///home/me/a%20b.txt", "file:///tmp/c"}}},
         R"({"files":{"_0":["file:///home/me/a%20b.txt","file:///tmp/c"]}})"},
        {{Summary::Files{}}, R"({"files":{"_0":[]}})"},
        {{Summary::Image{.typeIdentifier = "image/jpeg", .byteCount = 0}},
         R"({"image":{"byteCount":0,"typeIdentifier":"image/jpeg"}})"},
    };
    for (const auto& [summary, json] : cases) {
        SCOPED_TRACE(std::string(json));
        EXPECT_EQ(compactSortedJson(summary.toJson()), json);
        EXPECT_EQ(Summary::fromJson(parseJson(json)), summary);
    }
}

TEST(CopiedPasteboardPayloadSummary, ReadingRejectsMalformedObjects)
{
    // An unknown case such as "video" is reported as no key found, not as an error of its own.
    expectDecodingFails<Summary>(R"({})", oneKey);
    expectDecodingFails<Summary>(R"({"video":{}})", oneKey);
    expectDecodingFails<Summary>(R"({"files":{"_0":[]},"image":{"byteCount":1,"typeIdentifier":"image/png"}})", oneKey);
    // One fault to a row: byte counts must be whole numbers, so 1.5 and the string "12" fail; the
    // text's value and fingerprint are required; the file list must sit under _0 and hold strings.
    for (std::string_view json : {
             R"({"text":{"contentType":"text","utf8ByteCount":1,"fingerprint":"f"}})",
             R"({"text":{"value":"a","contentType":"video","utf8ByteCount":1,"fingerprint":"f"}})",
             R"({"text":{"value":"a","contentType":"text","utf8ByteCount":1.5,"fingerprint":"f"}})",
             R"({"text":{"value":"a","contentType":"text","utf8ByteCount":1}})",
             R"({"files":{}})",
             R"({"files":["file:///a"]})",
             R"({"files":{"_0":["file:///a",3]}})",
             R"({"image":{"typeIdentifier":"image/png"}})",
             R"({"image":{"typeIdentifier":"image/png","byteCount":"12"}})",
             R"({"image":null})",
         }) {
        expectDecodingFails<Summary>(json);
    }
}

TEST(PasteboardDiagnosticSnapshot, CaptureSortsTheTypesAndSummarisesThePayload)
{
    const CopySourceApplication source{.localizedName = "Editor"};
    // The types go in unsorted and come out in byte order, where uppercase letters precede
    // lowercase ones: TARGETS and UTF8_STRING land before text/html.
    const auto snapshot =
        PasteboardDiagnosticSnapshot::capture("CLIPBOARD", {"text/plain", "UTF8_STRING", "TARGETS", "text/html"},
                                              CopiedPasteboardPayload{CopiedPasteboardPayload::Text{"hi"}}, source);
    EXPECT_EQ(snapshot, (PasteboardDiagnosticSnapshot{
                            .pasteboardName = "CLIPBOARD",
                            .typeIdentifiers = {"TARGETS", "UTF8_STRING", "text/html", "text/plain"},
                            .itemCount = 1,
                            .payload = Summary(CopiedPasteboardPayload{CopiedPasteboardPayload::Text{"hi"}}),
                            .sourceApplication = source,
                        }));

    // With neither types nor payload the item count is 0, against 1 for the single text above, and
    // both optional members stay absent.
    EXPECT_EQ(PasteboardDiagnosticSnapshot::capture("CLIPBOARD", {}, std::nullopt, std::nullopt),
              (PasteboardDiagnosticSnapshot{.pasteboardName = "CLIPBOARD", .typeIdentifiers = {}, .itemCount = 0}));

    // Built field by field, the types keep the order they are given.
    const PasteboardDiagnosticSnapshot unsorted{.pasteboardName = "p", .typeIdentifiers = {"b", "a"}, .itemCount = 3};
    EXPECT_EQ(unsorted.typeIdentifiers, (std::vector<std::string>{"b", "a"}));
}

TEST(PasteboardDiagnosticSnapshot, WritesOptionalMembersOnlyWhenPresent)
{
    // The list "b", "a" is deliberately out of order: it must be written as it stands, since
    // sorting applies to the JSON keys and not to the array.
    const PasteboardDiagnosticSnapshot bare{
        .pasteboardName = "CLIPBOARD", .typeIdentifiers = {"b", "a"}, .itemCount = 0};
    EXPECT_EQ(compactSortedJson(bare.toJson()),
              R"({"itemCount":0,"pasteboardName":"CLIPBOARD","typeIdentifiers":["b","a"]})");
    expectRoundTrip(bare);

    // Payload and source are nested in their own JSON forms, so the source's missing localizedName
    // is left out inside the snapshot as well.
    const PasteboardDiagnosticSnapshot full{
        .pasteboardName = "CLIPBOARD",
        .typeIdentifiers = {"image/png"},
        .itemCount = 1,
        .payload = Summary{Summary::Image{.typeIdentifier = "image/png", .byteCount = 9}},
        .sourceApplication =
            CopySourceApplication{.bundleIdentifier = "org.example.Viewer",
                                  .resolution = CopySourceApplication::Resolution::explicitPasteboardMetadata},
    };
    EXPECT_EQ(
        compactSortedJson(full.toJson()),
        R"({"itemCount":1,"pasteboardName":"CLIPBOARD",)"
        R"("payload":{"image":{"byteCount":9,"typeIdentifier":"image/png"}},)"
        R"("sourceApplication":{"bundleIdentifier":"org.example.Viewer","resolution":"explicitPasteboardMetadata"},)"
        R"("typeIdentifiers":["image/png"]})");
    expectRoundTrip(full);

    // An explicit null reads as absent, so the result equals the record whose own output omits
    // both keys.
    EXPECT_EQ(
        PasteboardDiagnosticSnapshot::fromJson(parseJson(
            R"({"itemCount":0,"pasteboardName":"CLIPBOARD","typeIdentifiers":["b","a"],"payload":null,"sourceApplication":null})")),
        bare);
}

TEST(PasteboardDiagnosticSnapshot, ReadingRejectsMalformedObjects)
{
    // An empty object for payload or source is not the same as null: it is read by that record's
    // rules, which ask for one case key and for a resolution.
    for (std::string_view json : {
             R"({"pasteboardName":"p","typeIdentifiers":[]})",
             R"({"pasteboardName":"p","itemCount":0})",
             R"({"typeIdentifiers":[],"itemCount":0})",
             R"({"pasteboardName":"p","typeIdentifiers":["a",1],"itemCount":0})",
             R"({"pasteboardName":"p","typeIdentifiers":[],"itemCount":"0"})",
             R"({"pasteboardName":"p","typeIdentifiers":[],"itemCount":0,"payload":{}})",
             R"({"pasteboardName":"p","typeIdentifiers":[],"itemCount":0,"sourceApplication":{}})",
             R"([])",
         }) {
        expectDecodingFails<PasteboardDiagnosticSnapshot>(json);
    }
}

TEST(DoubleCopyDiagnosticEvent, ComparesCaseAndEveryField)
{
    // Both diagnostics below share this snapshot and the same evidence, so a difference between
    // them can't come from there.
    const auto snapshot = PasteboardDiagnosticSnapshot::capture(
        "CLIPBOARD", {"text/plain"}, CopiedPasteboardPayload{CopiedPasteboardPayload::Text{"a"}}, std::nullopt);
    const DoubleCopyDetectorDiagnostic observation{.uptime = 10,
                                                   .previousChangeCount = 1,
                                                   .changeCount = 2,
                                                   .detection = {Result::Armed{}},
                                                   .inputEvidence = evidence,
                                                   .snapshot = snapshot};
    auto later = observation;
    // Changing one field of the copy is enough to make the records unequal, and the events that
    // wrap them too.
    later.uptime = 10.5;
    EXPECT_NE(later, observation);

    const PasteboardMutationDiagnostic mutation{
        .uptime = 10, .previousChangeCount = 1, .changeCount = 2, .inputEvidence = evidence, .snapshot = snapshot};
    EXPECT_EQ(DoubleCopyDiagnosticEvent{observation}, DoubleCopyDiagnosticEvent{observation});
    EXPECT_NE(DoubleCopyDiagnosticEvent{observation}, DoubleCopyDiagnosticEvent{later});
    // The mutation repeats the observation's uptime, counts, evidence and snapshot, so the kind of
    // event has to take part in the comparison.
    EXPECT_NE(DoubleCopyDiagnosticEvent{observation}, DoubleCopyDiagnosticEvent{mutation});
}
