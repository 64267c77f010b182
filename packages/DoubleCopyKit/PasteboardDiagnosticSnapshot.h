#pragma once

#include "DoubleCopyKit/CopiedPasteboardPayload.h"
#include "DoubleCopyKit/CopiedPasteboardPayloadSummary.h"
#include "DoubleCopyKit/CopySourceApplication.h"

#include <nlohmann/json_fwd.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the clipboard held at one moment, copied out of it, for diagnostics.
struct PasteboardDiagnosticSnapshot {
    std::string pasteboardName;
    std::vector<std::string> typeIdentifiers;
    std::int64_t itemCount = 0;
    std::optional<CopiedPasteboardPayloadSummary> payload;
    std::optional<CopySourceApplication> sourceApplication;

    // The declared types sorted ascending; one item when any type is declared (an X11
    // selection holds one item), none otherwise.
    static PasteboardDiagnosticSnapshot capture(std::string pasteboardName, std::vector<std::string> declaredTypes,
                                                std::optional<CopiedPasteboardPayload> payload,
                                                std::optional<CopySourceApplication> sourceApplication)
    {
        std::sort(declaredTypes.begin(), declaredTypes.end());
        const std::int64_t itemCount = declaredTypes.empty() ? 0 : 1;
        std::optional<CopiedPasteboardPayloadSummary> summary;
        if (payload) {
            summary = CopiedPasteboardPayloadSummary(*payload);
        }
        return PasteboardDiagnosticSnapshot{.pasteboardName = std::move(pasteboardName),
                                            .typeIdentifiers = std::move(declaredTypes),
                                            .itemCount = itemCount,
                                            .payload = std::move(summary),
                                            .sourceApplication = std::move(sourceApplication)};
    }

    // "pasteboardName", "typeIdentifiers" and "itemCount" always; "payload" and
    // "sourceApplication" only when present. fromJson throws JsonDecodingError.
    nlohmann::json toJson() const;
    static PasteboardDiagnosticSnapshot fromJson(const nlohmann::json& object);

    bool operator==(const PasteboardDiagnosticSnapshot&) const = default;
};
