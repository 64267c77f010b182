#pragma once

#include "DoubleCopyKit/CopiedContentClassifier.h"
#include "DoubleCopyKit/CopiedContentType.h"
#include "DoubleCopyKit/CopiedPasteboardPayload.h"
#include "DoubleCopyKit/CopiedTextFingerprint.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// A compact description of a payload read from the clipboard, for diagnostics. An
// image is kept as its type and length only, never its bytes.
struct CopiedPasteboardPayloadSummary {
    struct Text {
        std::string value;
        CopiedContentType contentType = CopiedContentType::text;
        std::int64_t utf8ByteCount = 0;
        std::string fingerprint;
        bool operator==(const Text&) const = default;
    };
    // The file URLs in clipboard order.
    struct Files {
        std::vector<std::string> urls;
        bool operator==(const Files&) const = default;
    };
    struct Image {
        std::string typeIdentifier;
        std::int64_t byteCount = 0;
        bool operator==(const Image&) const = default;
    };

    std::variant<Text, Files, Image> value;

    CopiedPasteboardPayloadSummary(std::variant<Text, Files, Image> summary) : value(std::move(summary)) {}

    // The summary of a payload: a text with its classified content type, UTF-8 length
    // and fingerprint; file URLs unchanged; an image's type and length.
    explicit CopiedPasteboardPayloadSummary(const CopiedPasteboardPayload& payload)
        : value(std::visit(
            [](const auto& content) -> std::variant<Text, Files, Image> {
                using Content = std::decay_t<decltype(content)>;
                if constexpr (std::is_same_v<Content, CopiedPasteboardPayload::Text>) {
                    return Text{.value = content.text,
                                .contentType = CopiedContentClassifier::classify(content.text),
                                .utf8ByteCount = static_cast<std::int64_t>(content.text.size()),
                                .fingerprint = CopiedTextFingerprint::make(content.text)};
                } else if constexpr (std::is_same_v<Content, CopiedPasteboardPayload::FileURLs>) {
                    return Files{content.urls};
                } else {
                    return Image{.typeIdentifier = content.typeIdentifier,
                                 .byteCount = static_cast<std::int64_t>(content.bytes.size())};
                }
            },
            payload.value))
    {
    }

    // One key, the case name: {"text":{"value","contentType","utf8ByteCount",
    // "fingerprint"}}, {"files":{"_0":[url, …]}} or {"image":{"typeIdentifier",
    // "byteCount"}}; every field required. fromJson throws JsonDecodingError.
    nlohmann::json toJson() const;
    static CopiedPasteboardPayloadSummary fromJson(const nlohmann::json& object);

    bool operator==(const CopiedPasteboardPayloadSummary&) const = default;
};
