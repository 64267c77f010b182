/*
 * Tests what a pasteboard's contents resolve to: first the payload to keep, then the application
 * the copy came from. Both tests are tables run in a loop. Each row publishes its contents, a list
 * of type names with their data, to a new fake pasteboard, runs the resolver's task to its end
 * with runTask and compares the optional result. Rows that offer several types at once fix the
 * precedence, so reordering the checks in a resolver shows up as a different payload or source.
 */
#include "DoubleCopyKit/PasteboardCopySourceResolver.h"
#include "DoubleCopyKit/PasteboardPayloadResolver.h"

#include "CopiedPayloads.h"
#include "RunTask.h"

#include "fake/FakeDesktopApplications.h"
#include "fake/FakePasteboard.h"

#include <gtest/gtest.h>

namespace {

using Payload = CopiedPasteboardPayload;

// A higher rank wins only when it yields something usable: an empty PNG lets the text through, and
// a URI list without files lets the GNOME list through. Rank and not the order of declaration
// decides, so PNG is taken although TIFF is listed before it.
TEST(PasteboardPayloadResolverTest, TakesFilesThenAnImageThenTextThenAWebAddress)
{
    struct Case {
        const char* name;
        FakePasteboard::Contents contents;
        std::optional<Payload> expected;
    };
    const std::vector<Case> cases{
        {"files beside an image and text",
         {{"UTF8_STRING", "/home/a b.txt"},
          {"image/tiff", "TIFF"},
          {"text/uri-list", "file:///home/a%20b.txt\r\nfile:///tmp/c\r\n"}},
         filesPayload({"file:///home/a%20b.txt", "file:///tmp/c"})},
        {"files from the GNOME file manager",
         {{"x-special/gnome-copied-files", "copy\nfile:///home/a.txt"}},
         filesPayload({"file:///home/a.txt"})},
        {"a comment and a web address beside a file",
         {{"text/uri-list", "# comment\nhttps://example.com/\nfile:///a"}},
         filesPayload({"file:///a"})},
        {"one file from a list ending in a NUL byte",
         {{"text/uri-list", std::string("file:///home/me/notes.txt\0", 26)}},
         filesPayload({"file:///home/me/notes.txt"})},
        {"two files from a list ending in a NUL byte",
         {{"text/uri-list", std::string("file:///home/me/notes.txt\r\nfile:///home/me/second.txt\0", 54)}},
         filesPayload({"file:///home/me/notes.txt", "file:///home/me/second.txt"})},
        {"a file name that is not UTF-8, encoded or raw",
         {{"text/uri-list", "file:///tmp/caf%E9.txt\nfile:///tmp/na\xefve b.txt"}},
         filesPayload({"file:///tmp/caf%E9.txt", "file:///tmp/na%EFve%20b.txt"})},
        {"the GNOME list when the URI list names no file",
         {{"text/uri-list", "https://example.com/page"}, {"x-special/gnome-copied-files", "copy\nfile:///home/a.txt"}},
         filesPayload({"file:///home/a.txt"})},
        {"a file on this host, named or not",
         {{"text/uri-list", "file://localhost/home/a.txt\nfile:/home/b.txt"}},
         filesPayload({"file:///home/a.txt", "file:///home/b.txt"})},
        {"relative, empty and remote file URLs are no files",
         {{"text/uri-list", "file:notes.txt\nfile://\nfile://server/share/a.txt\nhttps://example.com/"}},
         textPayload("https://example.com/")},
        {"PNG preferred over TIFF declared first",
         {{"image/tiff", "TIFF"}, {"image/png", "PNG"}},
         imagePayload("PNG", "image/png")},
        {"another image type", {{"TARGETS", ""}, {"image/webp", "WEBP"}}, imagePayload("WEBP", "image/webp")},
        {"an image beside text",
         {{"UTF8_STRING", "caption"}, {"image/jpeg", "JPG"}},
         imagePayload("JPG", "image/jpeg")},
        {"an image type named by an alias, beside text",
         {{"UTF8_STRING", "caption"}, {"application/x-photoshop", "PSD"}},
         imagePayload("PSD", "image/vnd.adobe.photoshop")},
        {"an empty image falls to text", {{"image/png", ""}, {"UTF8_STRING", "caption"}}, textPayload("caption")},
        {"text keeps its white space", {{"UTF8_STRING", "  Hello\n"}}, textPayload("  Hello\n")},
        {"the best text type first",
         {{"STRING", "latin"}, {"text/plain;charset=utf-8", "utf-8 \xc3\xa9"}},
         textPayload("utf-8 \xc3\xa9")},
        {"Latin-1 text", {{"STRING", "caf\xe9"}}, textPayload("caf\xc3\xa9")},
        {"a web link also offered as text",
         {{"text/uri-list", "https://example.com/a"}, {"UTF8_STRING", " https://example.com/a "}},
         textPayload(" https://example.com/a ")},
        {"a web link alone",
         {{"text/uri-list", "https://example.com/a?b=c\nhttps://other.example/"}},
         textPayload("https://example.com/a?b=c")},
        {"blank text alone", {{"UTF8_STRING", " \n\t"}}, std::nullopt},
        {"nothing readable", {{"application/x-unknown", "bytes"}}, std::nullopt},
        {"nothing at all", {}, std::nullopt},
    };
    for (const auto& [name, contents, expected] : cases) {
        SCOPED_TRACE(name);
        FakePasteboard pasteboard;
        pasteboard.publish(contents);
        EXPECT_EQ(runTask(PasteboardPayloadResolver::resolve(pasteboard)), expected);
    }
}

// The first row offers a declared source, a remote marker and an active window together, and the
// declared source wins. A declaration that is blank after trimming still counts as declared: the
// result has neither identifier nor name, and the active window is not used in its place.
TEST(PasteboardCopySourceResolverTest, PrefersTheDeclaredSourceThenTheRemoteMarkerThenTheActiveWindow)
{
    using Resolution = CopySourceApplication::Resolution;
    // What the Konsole window set up in the loop must turn into; the resolution records that the
    // source was inferred and not declared.
    const CopySourceApplication frontmost{
        .bundleIdentifier = "org.kde.konsole", .localizedName = "Konsole", .resolution = Resolution::inferredFrontmost};
    struct Case {
        const char* name;
        FakePasteboard::Contents contents;
        bool activeWindow;
        std::optional<CopySourceApplication> expected;
    };
    // The identifier is trimmed before its name is looked up, so the blanks and line break around
    // org.kde.kate do not hide Kate. An identifier without a known name is kept, with the name
    // left empty.
    const std::vector<Case> cases{
        {"declared, trimmed and named",
         {{"org.nspasteboard.source", " org.kde.kate \n"}, {"com.apple.is-remote-clipboard", ""}},
         true,
         CopySourceApplication{"org.kde.kate", "Kate", Resolution::explicitPasteboardMetadata}},
        {"declared but unknown",
         {{"org.nspasteboard.source", "com.example.gone"}},
         true,
         CopySourceApplication{"com.example.gone", std::nullopt, Resolution::explicitPasteboardMetadata}},
        {"remote",
         {{"com.apple.is-remote-clipboard", ""}, {"UTF8_STRING", "x"}},
         true,
         CopySourceApplication{std::nullopt, "Universal Clipboard", Resolution::universalClipboard}},
        {"declared blank",
         {{"org.nspasteboard.source", "  "}},
         true,
         CopySourceApplication{std::nullopt, std::nullopt, Resolution::explicitPasteboardMetadata}},
        {"no marker", {{"UTF8_STRING", "x"}}, true, frontmost},
        {"no marker and no active window", {{"UTF8_STRING", "x"}}, false, std::nullopt},
    };
    for (const auto& [name, contents, activeWindow, expected] : cases) {
        SCOPED_TRACE(name);
        FakeDesktopApplications applications;
        // Only Kate can be looked up by identifier; Konsole's name reaches the result through the
        // active window.
        applications.names = {{"org.kde.kate", "Kate"}};
        if (activeWindow) {
            applications.active = DesktopApplications::Application{"org.kde.konsole", "Konsole"};
        }
        FakePasteboard pasteboard;
        pasteboard.publish(contents);
        PasteboardCopySourceResolver resolver(applications);
        EXPECT_EQ(runTask(resolver.resolve(pasteboard)), expected);
    }
}

} // namespace
