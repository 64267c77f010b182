#pragma once

#include "DoubleCopyKit/CopyMetadata.h"
#include "OrvaneCore/OrvaneOutput.h"
#include "Support/Date.h"
#include "Support/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

// One copied piece of content with its results. Construction is the only way to make
// one, and it keeps the item consistent: at most one output per action (the newest;
// of equal dates the later in the list), the summary first, and an `updatedAt` no
// earlier than the given update date (or `createdAt`) and every output's date.
class OrvaneHistoryItem {
public:
    OrvaneHistoryItem(Uuid id, std::string sourceText, CopyMetadata metadata, std::vector<OrvaneOutput> outputs,
                      Date createdAt, std::optional<Date> updatedAt = std::nullopt);

    const Uuid& id() const { return id_; }
    const std::string& sourceText() const { return sourceText_; }
    const CopyMetadata& metadata() const { return metadata_; }
    const std::vector<OrvaneOutput>& outputs() const { return outputs_; }
    Date createdAt() const { return createdAt_; }
    Date updatedAt() const { return updatedAt_; }

    std::optional<OrvaneOutput> output(OrvaneAction action) const;
    // The output with the latest generation date; of equal dates the first (the summary).
    std::optional<OrvaneOutput> latestOutput() const;
    // The same item with `output` in its action's place. Its `updatedAt` is the newest
    // generation date of the resulting outputs; the current `updatedAt` plays no part.
    OrvaneHistoryItem replacingOutput(const OrvaneOutput& output) const;

    // Decoding throws JsonDecodingError and builds the item through the constructor,
    // so a stored item is normalised as it is read.
    nlohmann::json toJson() const;
    static OrvaneHistoryItem fromJson(const nlohmann::json& object);

    bool operator==(const OrvaneHistoryItem&) const = default;

private:
    Uuid id_;
    std::string sourceText_;
    CopyMetadata metadata_;
    std::vector<OrvaneOutput> outputs_;
    Date createdAt_;
    Date updatedAt_;
};
