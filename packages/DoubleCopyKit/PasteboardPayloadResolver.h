#pragma once

#include "DoubleCopyKit/CopiedPasteboardPayload.h"
#include "DoubleCopyKit/Pasteboard.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reduces what the clipboard holds to one payload, trying in order: file URLs (from
// "text/uri-list", else, when that names no file, GNOME's "x-special/gnome-copied-files"),
// one image (PNG, JPEG, HEIC, GIF, TIFF in that order of preference, else the first other
// image type the owner declares), text (the first text target declared), and last the
// first web address of the URI lists. Only absolute local paths count as files; they come
// back as "file:///…" URLs, percent-encoded, every byte of the name kept. Reads at most
// the two URI lists, one image and one text. An image or text larger than the clipboard
// reads comes back marked `tooLarge`, without bytes.
struct PasteboardPayloadResolver {
    PasteboardPayloadResolver() = delete;

    // Text targets, best first; "STRING" is Latin-1, the others UTF-8.
    static constexpr std::string_view textTypes[] = {"UTF8_STRING", "text/plain;charset=utf-8",
                                                     "text/plain;charset=UTF-8", "STRING", "text/plain"};

    static QCoro::Task<std::optional<CopiedPasteboardPayload>> resolve(Pasteboard& pasteboard);
    // The same, with the types already read from the current publication.
    static QCoro::Task<std::optional<CopiedPasteboardPayload>> resolve(Pasteboard& pasteboard,
                                                                       std::vector<std::string> types);

    // The declared type to read an image from, if any.
    static std::optional<std::string> imageType(const std::vector<std::string>& types);
    // The URIs of a URI list, in order, without comments and blank lines. A NUL byte
    // ends a line as a line feed does.
    static std::vector<std::string> uriListEntries(std::string_view list);
    // The "file:///…" URL of an entry naming an absolute path on this computer, percent-encoded
    // with every byte of the name kept; none for anything else ("file:notes.txt", "file://",
    // another host, other schemes).
    static std::optional<std::string> localFileURL(std::string_view entry);
};
