/*
 * Checks the JSON form of the copy metadata and of the application a copy came from, in both
 * directions. Records are written compactly with sorted keys, so whole strings can be compared,
 * and are read back through the parser, so a round trip covers the text as well as the object.
 * Absent optional members are left out on writing and may be null on reading, while unknown enum
 * names and wrong types raise a decoding error. The last tests cover the display name and the raw
 * enum names that appear in the JSON.
 */
#include "DoubleCopyKit/CopiedContentType.h"
#include "DoubleCopyKit/CopyMetadata.h"
#include "DoubleCopyKit/CopySourceApplication.h"

#include "Support/JsonDecodingError.h"
#include "Support/JsonFields.h"
#include "Support/JsonStyle.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

using Resolution = CopySourceApplication::Resolution;

TEST(CopyMetadata, WritesOnlyTheMembersThatArePresent)
{
    // The missing source leaves no sourceApplication key at all, rather than a null.
    EXPECT_EQ(compactSortedJson(CopyMetadata{.contentType = CopiedContentType::link}.toJson()),
              R"({"contentType":"link"})");

    const CopyMetadata fromOtherDevice{
        .sourceApplication =
            CopySourceApplication{.localizedName = "Other device", .resolution = Resolution::universalClipboard},
        .contentType = CopiedContentType::text};
    EXPECT_EQ(
        compactSortedJson(fromOtherDevice.toJson()),
        R"({"contentType":"text","sourceApplication":{"localizedName":"Other device","resolution":"universalClipboard"}})");

    const CopySourceApplication full{.bundleIdentifier = "org.example.Editor",
                                     .localizedName = "Editor",
                                     .resolution = Resolution::explicitPasteboardMetadata};
    EXPECT_EQ(
        compactSortedJson(full.toJson()),
        R"({"bundleIdentifier":"org.example.Editor","localizedName":"Editor","resolution":"explicitPasteboardMetadata"})");
    // The resolution is not optional: an empty source still writes it, with inferredFrontmost as
    // the default, and reading insists on finding it.
    EXPECT_EQ(compactSortedJson(CopySourceApplication{}.toJson()), R"({"resolution":"inferredFrontmost"})");
}

TEST(CopyMetadata, RoundTripsThroughJsonText)
{
    // Empty strings must come back as present and empty, not as absent. The last row takes a
    // slash, Japanese text and an emoji outside the basic plane through the JSON text.
    const CopyMetadata cases[] = {
        {},
        {.contentType = CopiedContentType::image},
        {.sourceApplication = CopySourceApplication{.resolution = Resolution::universalClipboard},
         .contentType = CopiedContentType::phoneNumber},
        {.sourceApplication = CopySourceApplication{.bundleIdentifier = "",
                                                    .localizedName = "",
                                                    .resolution = Resolution::explicitPasteboardMetadata},
         .contentType = CopiedContentType::email},
        {.sourceApplication = CopySourceApplication{.bundleIdentifier = "com.example/app",
                                                    .localizedName = "\u65e5\u672c\u8a9e \U0001F600",
                                                    .resolution = Resolution::inferredFrontmost},
         .contentType = CopiedContentType::text},
    };
    for (const auto& metadata : cases) {
        const std::string text = compactSortedJson(metadata.toJson());
        SCOPED_TRACE(text);
        EXPECT_EQ(CopyMetadata::fromJson(parseJson(text)), metadata);
    }
}

TEST(CopyMetadata, ReadingToleratesNullSourceAndUnknownMembers)
{
    // A null source reads as no source, though writing leaves the key out instead.
    EXPECT_EQ(CopyMetadata::fromJson(parseJson(R"({"contentType":"email","sourceApplication":null})")),
              CopyMetadata{.contentType = CopiedContentType::email});

    // The null bundleIdentifier reads as absent, and the unknown members future and extra are
    // skipped at both levels, so a record with additional fields can still be read.
    const auto read = CopyMetadata::fromJson(parseJson(
        R"({"contentType":"link","future":[1,2],"sourceApplication":{"resolution":"inferredFrontmost","bundleIdentifier":null,"localizedName":"Browser","extra":{"x":1}}})"));
    EXPECT_EQ(read,
              (CopyMetadata{.sourceApplication = CopySourceApplication{.localizedName = "Browser",
                                                                       .resolution = Resolution::inferredFrontmost},
                            .contentType = CopiedContentType::link}));
}

TEST(CopyMetadata, ReadingRejectsMalformedRecords)
{
    // The content type is required and its names are case-sensitive. A source that is present
    // needs a resolution, so {} fails where null would pass. The optional names may be missing or
    // null, but not a number or an array, and the top level must be an object.
    for (std::string_view text : {
             R"({})",
             R"({"contentType":null})",
             R"({"contentType":"video"})",
             R"({"contentType":"Text"})",
             R"({"contentType":"phone_number"})",
             R"({"contentType":3})",
             R"({"contentType":"text","sourceApplication":{}})",
             R"({"contentType":"text","sourceApplication":{"localizedName":"A"}})",
             R"({"contentType":"text","sourceApplication":{"resolution":null}})",
             R"({"contentType":"text","sourceApplication":{"resolution":"frontmost"}})",
             R"({"contentType":"text","sourceApplication":{"resolution":"UniversalClipboard"}})",
             R"({"contentType":"text","sourceApplication":{"resolution":"inferredFrontmost","localizedName":5}})",
             R"({"contentType":"text","sourceApplication":{"resolution":"inferredFrontmost","bundleIdentifier":[]}})",
             R"({"contentType":"text","sourceApplication":"Editor"})",
             R"({"contentType":"text","sourceApplication":[]})",
             R"([])",
             R"("text")",
         }) {
        SCOPED_TRACE(text);
        // EXPECT_THROW also fails on an exception of another type, so a lookup error from the JSON
        // library must not escape in place of JsonDecodingError.
        EXPECT_THROW(CopyMetadata::fromJson(parseJson(text)), JsonDecodingError);
    }
}

TEST(CopySourceApplication, DisplayNamePrefersTheLocalizedNameThenTheIdentifier)
{
    struct Case {
        CopySourceApplication source;
        std::string_view expected;
    };
    // Presence decides, not content: an empty localized name is returned as it is and does not
    // fall back to the identifier, and an empty identifier does not give "Unknown application".
    const Case cases[] = {
        {{.bundleIdentifier = "org.example.Editor", .localizedName = "Editor"}, "Editor"},
        {{.bundleIdentifier = "org.example.Editor"}, "org.example.Editor"},
        {{.localizedName = "Editor"}, "Editor"},
        {{}, "Unknown application"},
        {{.bundleIdentifier = "org.example.Editor", .localizedName = ""}, ""},
        {{.bundleIdentifier = ""}, ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(testCase.source.displayName(), testCase.expected);
    }
}

TEST(CopyRecords, RawValuesAreExactAndCaseSensitive)
{
    const std::pair<CopiedContentType, std::string_view> contentTypes[] = {
        {CopiedContentType::text, "text"},
        {CopiedContentType::link, "link"},
        {CopiedContentType::phoneNumber, "phoneNumber"},
        {CopiedContentType::email, "email"},
        {CopiedContentType::image, "image"},
    };
    // Ends the test if the enum's list of cases and this table differ in size, so a new case can't
    // be added without a row here.
    ASSERT_EQ(allCases<CopiedContentType>().size(), std::size(contentTypes));
    for (const auto& [type, raw] : contentTypes) {
        SCOPED_TRACE(raw);
        // Both directions are checked, so a name that can be written but not looked up again would
        // show.
        EXPECT_EQ(rawValue(type), raw);
        EXPECT_EQ(fromRawValue<CopiedContentType>(raw), type);
    }

    const std::pair<Resolution, std::string_view> resolutions[] = {
        {Resolution::explicitPasteboardMetadata, "explicitPasteboardMetadata"},
        {Resolution::inferredFrontmost, "inferredFrontmost"},
        {Resolution::universalClipboard, "universalClipboard"},
    };
    ASSERT_EQ(allCases<Resolution>().size(), std::size(resolutions));
    for (const auto& [resolution, raw] : resolutions) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(rawValue(resolution), raw);
        EXPECT_EQ(fromRawValue<Resolution>(raw), resolution);
    }

    // Lookup neither trims nor folds case: " email" and "LINK" give no value instead of the
    // nearest match.
    for (std::string_view raw : {"Text", "LINK", "phonenumber", "phone_number", " email", "image ", ""}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(fromRawValue<CopiedContentType>(raw), std::nullopt);
    }
    // A prefix is not enough either: "explicit" finds nothing, although explicitPasteboardMetadata
    // starts with it.
    for (std::string_view raw : {"InferredFrontmost", "universal_clipboard", "explicit", ""}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(fromRawValue<Resolution>(raw), std::nullopt);
    }
}
