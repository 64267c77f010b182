/*
 * Plays scripted publications into a CopyReoffers object and checks whether it tells a clipboard
 * manager's re-offer from a person's copy. A publication that was read is first put to isReoffer
 * and then handed to take, and the two must agree; an unread one goes to takeUnread, which answers
 * whether it is concealed. The object remembers earlier steps, so the order and times within a
 * scenario are part of the test.
 */
#include "DoubleCopyKit/CopyReoffers.h"

#include "CopiedPayloads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// The type list stands in for the publishing program: the same text under the same types again is
// a new copy, while under wlCopyTypes soon afterwards it is a re-offer.
const std::vector<std::string> editorTypes{"text/plain", "text/plain;charset=utf-8"};
// What clipman's wl-copy declares when it sets a copy again.
const std::vector<std::string> wlCopyTypes{"text/plain", "text/plain;charset=utf-8", "TEXT", "STRING", "UTF8_STRING"};
// The second type is what marks a publication as a secret in the unread scenarios.
const std::vector<std::string> secretTypes{"text/plain", "x-kde-passwordManagerHint"};

// One publication and what the rule makes of it: read ones are re-offers or copies, unread ones
// (the clipboard, before it asks for anything) concealed or not.
struct ReofferStep {
    double at;
    std::vector<std::string> types;
    std::optional<CopiedPasteboardPayload> payload;
    bool read = true;
    bool concealed = false;
    // A re-offer (read), or concealed (unread).
    bool expected = false;
};

// Passing wlCopyTypes makes a step that resembles a re-offer by its types but must still be judged
// a copy.
ReofferStep copyOf(double at, const std::string& text, const std::vector<std::string>& types = editorTypes)
{
    return {.at = at, .types = types, .payload = textPayload(text), .expected = false};
}

ReofferStep reofferOf(double at, const std::string& text)
{
    return {.at = at, .types = wlCopyTypes, .payload = textPayload(text), .expected = true};
}

// With no payload there is no text to compare, so the verdict can rest on time and types alone.
ReofferStep unread(double at, const std::vector<std::string>& types, bool concealed)
{
    return {.at = at, .types = types, .payload = std::nullopt, .read = false, .expected = concealed};
}

struct ReofferScenario {
    const char* name;
    std::vector<ReofferStep> steps;
};

} // namespace

TEST(CopyReoffers, TellsAManagersReOfferFromThePersonsNextCopy)
{
    const double span = 0.3;
    // The next double above 0.3, which puts the two boundary scenarios one representable value
    // apart: 0.3 is still inside the span, this is not.
    const double justOverSpan = std::nextafter(0.3, 1.0);
    const std::string text = "A text the person copies\n";
    const std::string trimmed = "A text the person copies";
    // A re-offer may lose the trailing newline but not gain one. Each re-offer restarts the span:
    // after a copy at 0, re-offers at 0.3 and 0.6 both count with a span of 0.3. A secret's first
    // re-offer has no time limit, so 2.5 is concealed; the following one must come within the
    // span, so 2.7 is concealed and 3.5, which is 0.8 later, is not.
    const ReofferScenario scenarios[] = {
        {"neither copy re-offered", {copyOf(0, text), copyOf(0.2, text)}},
        {"a re-offer after the first copy, early", {copyOf(0, text), reofferOf(0.01, text), copyOf(0.2, text)}},
        {"a re-offer after the first copy, late, past the second",
         {copyOf(0, text), copyOf(0.2, text), reofferOf(0.45, text)}},
        {"a re-offer after the second copy", {copyOf(0, text), copyOf(0.2, text), reofferOf(0.4, text)}},
        {"re-offers after both", {copyOf(0, text), reofferOf(0.1, text), copyOf(0.2, text), reofferOf(0.3, text)}},
        {"a re-offer without the trailing newline, then again",
         {copyOf(0, text), reofferOf(0.25, trimmed), reofferOf(0.5, trimmed), copyOf(0.6, text)}},
        {"a trailing newline the re-offer added", {copyOf(0, trimmed), copyOf(0.1, text, wlCopyTypes)}},
        {"a different text", {copyOf(0, text), copyOf(0.1, "Another text", wlCopyTypes)}},
        {"the same text from the same program is the person's next copy",
         {copyOf(0, text, wlCopyTypes), copyOf(0.2, text, wlCopyTypes)}},
        {"just within the span", {copyOf(0, text), reofferOf(0.3, text)}},
        {"just over the span", {copyOf(0, text), copyOf(justOverSpan, text, wlCopyTypes)}},
        {"the span runs from the last re-offer", {copyOf(0, text), reofferOf(0.3, trimmed), reofferOf(0.6, trimmed)}},
        {"an unanswered member is no copy to re-offer",
         {{.at = 0, .types = editorTypes, .payload = std::nullopt}, copyOf(0.1, text, wlCopyTypes)}},
        {"a concealed member is no copy to re-offer",
         {{.at = 0, .types = editorTypes, .payload = textPayload(text), .concealed = true},
          copyOf(0.1, text, wlCopyTypes)}},
        {"a text too large to read is never re-offered",
         {{.at = 0, .types = editorTypes, .payload = CopiedPasteboardPayload{CopiedPasteboardPayload::Text{"", true}}},
          {.at = 0.1,
           .types = wlCopyTypes,
           .payload = CopiedPasteboardPayload{CopiedPasteboardPayload::Text{"", true}}}}},
        {"files are never re-offered",
         {{.at = 0, .types = {"text/uri-list"}, .payload = filesPayload({"file:///a"})},
          {.at = 0.1,
           .types = {"text/uri-list", "x-special/gnome-copied-files"},
           .payload = filesPayload({"file:///a"})}}},
        {"a secret's re-offer is concealed however late, and so is one again within the span",
         {unread(0, secretTypes, true), unread(2.5, wlCopyTypes, true), unread(2.7, wlCopyTypes, true),
          unread(3.5, wlCopyTypes, false)}},
        {"after a secret, another program's copy ends the concealment",
         {unread(0, secretTypes, true), unread(0.5, wlCopyTypes, true), unread(0.6, editorTypes, false),
          unread(0.7, editorTypes, false)}},
        {"without a secret nothing is concealed", {unread(0, editorTypes, false), unread(0.01, wlCopyTypes, false)}},
    };
    for (const auto& [name, steps] : scenarios) {
        SCOPED_TRACE(name);
        // A new object for each scenario keeps a remembered copy or secret from affecting the next
        // one.
        CopyReoffers reoffers(span);
        for (std::size_t index = 0; index < steps.size(); ++index) {
            SCOPED_TRACE("publication " + std::to_string(index + 1));
            const auto& step = steps[index];
            if (step.read) {
                const CopyReoffers::Publication publication{
                    .announcedAt = step.at, .types = step.types, .payload = step.payload, .concealed = step.concealed};
                // Asking before take shows that the question leaves the state alone; if it
                // recorded the publication, take would compare the copy with itself.
                EXPECT_EQ(reoffers.isReoffer(publication), step.expected);
                EXPECT_EQ(reoffers.take(publication), step.expected);
            } else {
                EXPECT_EQ(reoffers.takeUnread(step.at, step.types), step.expected);
            }
        }
    }
}
