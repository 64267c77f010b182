#pragma once

#include "DoubleCopyKit/CopiedPasteboardPayload.h"
#include "DoubleCopyKit/CopiedTextFingerprint.h"

#include <string>
#include <type_traits>
#include <variant>

// What two copies must share to pair: the fingerprint of a text; for files and
// images only the kind (any two file copies pair, as do any two image copies).
struct DoubleCopyPayloadIdentity {
    struct Text {
        std::string fingerprint;
        bool operator==(const Text&) const = default;
    };
    struct Files {
        bool operator==(const Files&) const = default;
    };
    struct Image {
        bool operator==(const Image&) const = default;
    };

    std::variant<Text, Files, Image> value;

    static DoubleCopyPayloadIdentity from(const CopiedPasteboardPayload& payload)
    {
        return std::visit(
            [](const auto& content) -> DoubleCopyPayloadIdentity {
                using Content = std::decay_t<decltype(content)>;
                if constexpr (std::is_same_v<Content, CopiedPasteboardPayload::Text>) {
                    return {Text{CopiedTextFingerprint::make(content.text)}};
                } else if constexpr (std::is_same_v<Content, CopiedPasteboardPayload::FileURLs>) {
                    return {Files{}};
                } else {
                    return {Image{}};
                }
            },
            payload.value);
    }

    bool operator==(const DoubleCopyPayloadIdentity&) const = default;
};
