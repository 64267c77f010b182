/*
 * Converts detection results, input evidence, payload summaries and snapshots to JSON and back.
 * Types with cases become an object whose key names the case; reading finds that key through
 * singleCaseKey and then decodes the fields under it. Each toJson and its fromJson spell the same
 * key names separately, so a renamed key must change in both. Reading refuses a missing or
 * mistyped required field by throwing, and yields no partly filled value.
 */
#include "DoubleCopyKit/CopiedPasteboardPayloadSummary.h"
#include "DoubleCopyKit/DoubleCopyDetectionResult.h"
#include "DoubleCopyKit/DoubleCopyInputEvidence.h"
#include "DoubleCopyKit/PasteboardDiagnosticSnapshot.h"

#include "Support/JsonDecodingError.h"
#include "Support/JsonFields.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

// Expects an object already checked by the caller. An explicit null is treated like an absent key,
// and numbers such as 0 or 1 are refused rather than converted.
bool requiredJsonBool(const nlohmann::json& object, std::string_view key)
{
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        throw JsonDecodingError("Missing value for key \"" + std::string(key) + "\".");
    }
    if (!found->is_boolean()) {
        throw JsonDecodingError("Expected a Boolean for key \"" + std::string(key) + "\".");
    }
    return found->get<bool>();
}

// One element that is not a string rejects the whole list; an empty array gives an empty vector.
std::vector<std::string> requiredJsonStrings(const nlohmann::json& object, std::string_view key)
{
    std::vector<std::string> strings;
    for (const auto& element : requiredJsonArray(object, key)) {
        if (!element.is_string()) {
            throw JsonDecodingError("Expected strings in the array for key \"" + std::string(key) + "\".");
        }
        strings.push_back(element.get<std::string>());
    }
    return strings;
}

// A value with cases is written as an object with one key, the case name. Members
// that name no case are ignored, like any unknown member.
std::string_view singleCaseKey(const nlohmann::json& object, std::initializer_list<std::string_view> caseNames,
                               std::string_view what)
{
    requireJsonObject(object, what);
    // The result views the characters of the case name passed in, not of the JSON. Both callers
    // pass string literals, so the view stays valid after the call.
    std::string_view found;
    int count = 0;
    for (std::string_view name : caseNames) {
        if (object.contains(name)) {
            found = name;
            ++count;
        }
    }
    // {"armed": {}, "other": 1} counts one case and passes. {} counts none and {"armed": {},
    // "ignored": {}} counts two, so both throw.
    if (count != 1) {
        throw JsonDecodingError("Invalid number of keys found, expected one.");
    }
    return found;
}

// Absent and null both mean no source application. Any other value has to decode, so a malformed
// one throws instead of being dropped.
std::optional<CopySourceApplication> optionalSourceApplication(const nlohmann::json& object)
{
    if (auto found = object.find("sourceApplication"); found != object.end() && !found->is_null()) {
        return CopySourceApplication::fromJson(*found);
    }
    return std::nullopt;
}

} // namespace

nlohmann::json DoubleCopyInputEvidence::toJson() const
{
    // A braced list made up of pairs that start with a string becomes a JSON object, not an array;
    // the other toJson methods rely on the same rule.
    return nlohmann::json{
        {"appKitCommandActive", appKitCommandActive},
        {"quartzCommandActive", quartzCommandActive},
        {"cKeyPressed", cKeyPressed},
        {"leftCommandPressed", leftCommandPressed},
        {"rightCommandPressed", rightCommandPressed},
        {"secondsSinceLastKeyDown", secondsSinceLastKeyDown},
        {"secondsSinceLastFlagsChanged", secondsSinceLastFlagsChanged},
    };
}

DoubleCopyInputEvidence DoubleCopyInputEvidence::fromJson(const nlohmann::json& object)
{
    requireJsonObject(object, "input evidence");
    // Designated initializers have to follow the order in which the struct declares its fields.
    // They are also evaluated in that order, so with several bad fields the first one decides the
    // error.
    return DoubleCopyInputEvidence{
        .appKitCommandActive = requiredJsonBool(object, "appKitCommandActive"),
        .quartzCommandActive = requiredJsonBool(object, "quartzCommandActive"),
        .cKeyPressed = requiredJsonBool(object, "cKeyPressed"),
        .leftCommandPressed = requiredJsonBool(object, "leftCommandPressed"),
        .rightCommandPressed = requiredJsonBool(object, "rightCommandPressed"),
        .secondsSinceLastKeyDown = requiredJsonNumber(object, "secondsSinceLastKeyDown"),
        .secondsSinceLastFlagsChanged = requiredJsonNumber(object, "secondsSinceLastFlagsChanged"),
    };
}

nlohmann::json DoubleCopyDetectionResult::toJson() const
{
    // The visitor picks its branch at compile time, so result.interval is compiled only for the
    // cases that have one.
    return std::visit(
        [](const auto& result) {
            using Case = std::decay_t<decltype(result)>;
            if constexpr (std::is_same_v<Case, Unchanged>) {
                // The empty object is spelled out because the reader asks for an object under
                // every case name, even where the case has no fields.
                return nlohmann::json{{"unchanged", nlohmann::json::object()}};
            } else if constexpr (std::is_same_v<Case, Ignored>) {
                return nlohmann::json{{"ignored", nlohmann::json::object()}};
            } else if constexpr (std::is_same_v<Case, IgnoredInput>) {
                return nlohmann::json{{"ignoredInput", nlohmann::json::object()}};
            } else if constexpr (std::is_same_v<Case, Armed>) {
                return nlohmann::json{{"armed", nlohmann::json::object()}};
            } else if constexpr (std::is_same_v<Case, Rearmed>) {
                // The inner pair of braces makes the interval an object of its own: an interval of
                // 0.4 is written as {"rearmed": {"interval": 0.4}}.
                return nlohmann::json{{"rearmed", {{"interval", result.interval}}}};
            } else if constexpr (std::is_same_v<Case, Suppressed>) {
                return nlohmann::json{{"suppressed", {{"interval", result.interval}}}};
            } else {
                // A case added to the variant without a branch above stops the build here instead
                // of being written as triggered.
                static_assert(std::is_same_v<Case, Triggered>);
                return nlohmann::json{{"triggered", {{"interval", result.interval}}}};
            }
        },
        value);
}

DoubleCopyDetectionResult DoubleCopyDetectionResult::fromJson(const nlohmann::json& object)
{
    const std::string_view key =
        singleCaseKey(object, {"unchanged", "ignored", "ignoredInput", "armed", "rearmed", "suppressed", "triggered"},
                      "a detection result");
    // Asked for before the case is told apart, so a case without fields still needs its object.
    // Members inside that object are not looked at for those cases.
    const nlohmann::json& fields = requiredJsonObject(object, key);
    if (key == "unchanged") {
        return {Unchanged{}};
    }
    if (key == "ignored") {
        return {Ignored{}};
    }
    if (key == "ignoredInput") {
        return {IgnoredInput{}};
    }
    if (key == "armed") {
        return {Armed{}};
    }
    // Read only after the four cases without an interval have returned; the three that remain all
    // require it.
    const double interval = requiredJsonNumber(fields, "interval");
    if (key == "rearmed") {
        return {Rearmed{interval}};
    }
    if (key == "suppressed") {
        return {Suppressed{interval}};
    }
    // singleCaseKey lets through only the listed names, so what is left is "triggered". The
    // compiler does not check this: a name added to that list needs its own branch above, or it
    // would be read as a trigger.
    return {Triggered{interval}};
}

nlohmann::json CopiedPasteboardPayloadSummary::toJson() const
{
    // As with detection results, the case name is the single outer key and the fields sit one
    // level below it.
    return std::visit(
        [](const auto& summary) {
            using Case = std::decay_t<decltype(summary)>;
            if constexpr (std::is_same_v<Case, Text>) {
                // The content type is stored as its raw string, which fromJson turns back into the
                // enum through requiredJsonRawValue.
                return nlohmann::json{{"text",
                                       {{"value", summary.value},
                                        {"contentType", rawValue(summary.contentType)},
                                        {"utf8ByteCount", summary.utf8ByteCount},
                                        {"fingerprint", summary.fingerprint}}}};
            } else if constexpr (std::is_same_v<Case, Files>) {
                // The list sits under "_0" inside the case object, as in {"files": {"_0": ["a",
                // "b"]}}, and fromJson looks for it under that same key.
                return nlohmann::json{{"files", {{"_0", summary.urls}}}};
            } else {
                // Guards the last branch, so a new kind of payload cannot be written as an image.
                static_assert(std::is_same_v<Case, Image>);
                return nlohmann::json{
                    {"image", {{"typeIdentifier", summary.typeIdentifier}, {"byteCount", summary.byteCount}}}};
            }
        },
        value);
}

CopiedPasteboardPayloadSummary CopiedPasteboardPayloadSummary::fromJson(const nlohmann::json& object)
{
    const std::string_view key = singleCaseKey(object, {"text", "files", "image"}, "a payload summary");
    const nlohmann::json& fields = requiredJsonObject(object, key);
    if (key == "text") {
        // The byte count and fingerprint are taken as stored; they are not recomputed from the
        // value or checked against it.
        return {Text{.value = requiredJsonString(fields, "value"),
                     .contentType = requiredJsonRawValue<CopiedContentType>(fields, "contentType"),
                     .utf8ByteCount = requiredJsonInteger(fields, "utf8ByteCount"),
                     .fingerprint = requiredJsonString(fields, "fingerprint")}};
    }
    if (key == "files") {
        return {Files{requiredJsonStrings(fields, "_0")}};
    }
    // Only "image" can remain here, since singleCaseKey accepted one of three names and the other
    // two have returned.
    return {Image{.typeIdentifier = requiredJsonString(fields, "typeIdentifier"),
                  .byteCount = requiredJsonInteger(fields, "byteCount")}};
}

nlohmann::json PasteboardDiagnosticSnapshot::toJson() const
{
    // These three fields are written even when empty or zero, because fromJson requires them.
    nlohmann::json object{
        {"pasteboardName", pasteboardName},
        {"typeIdentifiers", typeIdentifiers},
        {"itemCount", itemCount},
    };
    // An absent payload or source application leaves its key out instead of writing null; the
    // reader accepts either form.
    if (payload) {
        object["payload"] = payload->toJson();
    }
    if (sourceApplication) {
        object["sourceApplication"] = sourceApplication->toJson();
    }
    return object;
}

PasteboardDiagnosticSnapshot PasteboardDiagnosticSnapshot::fromJson(const nlohmann::json& object)
{
    requireJsonObject(object, "a pasteboard snapshot");
    std::optional<CopiedPasteboardPayloadSummary> payload;
    // Only absence and null give an empty payload. A payload that is present but malformed makes
    // the whole snapshot fail to decode.
    if (auto found = object.find("payload"); found != object.end() && !found->is_null()) {
        payload = CopiedPasteboardPayloadSummary::fromJson(*found);
    }
    return PasteboardDiagnosticSnapshot{
        .pasteboardName = requiredJsonString(object, "pasteboardName"),
        .typeIdentifiers = requiredJsonStrings(object, "typeIdentifiers"),
        .itemCount = requiredJsonInteger(object, "itemCount"),
        .payload = std::move(payload),
        .sourceApplication = optionalSourceApplication(object),
    };
}
