#pragma once

#include <string>
#include <variant>
#include <vector>

// What one clipboard publication holds, reduced to the one thing Orvane acts on.
struct CopiedPasteboardPayload {
    // The text as the owner offered it (not trimmed), or the address of a web link. A
    // text larger than the clipboard reads is `tooLarge`, and empty.
    struct Text {
        std::string text;
        bool tooLarge = false;
        bool operator==(const Text&) const = default;
    };
    // At least one file, as absolute "file://" URLs in the owner's order.
    struct FileURLs {
        std::vector<std::string> urls;
        bool operator==(const FileURLs&) const = default;
    };
    // The bytes of one image representation (never empty) and its MIME type; an image
    // larger than the clipboard reads is `tooLarge`, with its type and no bytes.
    struct ImageData {
        std::string bytes;
        std::string typeIdentifier;
        bool tooLarge = false;
        bool operator==(const ImageData&) const = default;
    };

    std::variant<Text, FileURLs, ImageData> value;

    bool operator==(const CopiedPasteboardPayload&) const = default;
};
