/*
 * Keeps a history item consistent by sending construction through one normalising step. The
 * constructor sorts out the outputs first and then derives the update date from what is left, and
 * replacingOutput builds its new item through that same constructor.
 */
#include "OrvaneCore/OrvaneHistoryItem.h"

#include <algorithm>
#include <array>

namespace {

// Gives each action one slot, so the result follows the order of the actions whatever order the
// list came in.
std::vector<OrvaneOutput> normalized(std::vector<OrvaneOutput> outputs)
{
    std::array<std::optional<OrvaneOutput>, allCases<OrvaneAction>().size()> kept;
    for (auto& output : outputs) {
        // The enum value is the index, so the enumerators must stay numbered from zero without
        // gaps, in the order of allCases.
        auto& slot = kept[static_cast<std::size_t>(output.action())];
        // Written as "not newer" so that a tie goes to the later entry: of two summaries dated 5,
        // the second stays.
        if (!slot || !(slot->generatedAt > output.generatedAt)) {
            slot = std::move(output);
        }
    }
    std::vector<OrvaneOutput> result;
    for (auto& slot : kept) {
        if (slot) {
            result.push_back(std::move(*slot));
        }
    }
    return result;
}

} // namespace

OrvaneHistoryItem::OrvaneHistoryItem(Uuid id, std::string sourceText, CopyMetadata metadata,
                                     std::vector<OrvaneOutput> outputs, Date createdAt, std::optional<Date> updatedAt)
    : id_(id), sourceText_(std::move(sourceText)), metadata_(std::move(metadata)),
      outputs_(normalized(std::move(outputs))), createdAt_(createdAt)
{
    Date newestOutput = createdAt;
    if (!outputs_.empty()) {
        newestOutput = std::max_element(outputs_.begin(), outputs_.end(), [](const auto& left, const auto& right) {
                           return left.generatedAt < right.generatedAt;
                       })->generatedAt;
    }
    // With creation at 10, no update date and an output at 30 this gives 30; an update date of 50
    // would win over that output.
    updatedAt_ = std::max(updatedAt.value_or(createdAt), newestOutput);
}

std::optional<OrvaneOutput> OrvaneHistoryItem::output(OrvaneAction action) const
{
    auto found = std::find_if(outputs_.begin(), outputs_.end(),
                              [action](const auto& output) { return output.action() == action; });
    if (found == outputs_.end()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<OrvaneOutput> OrvaneHistoryItem::latestOutput() const
{
    const OrvaneOutput* latest = nullptr;
    for (const auto& output : outputs_) {
        // The strict comparison keeps the earlier entry on a tie.
        if (latest == nullptr || output.generatedAt > latest->generatedAt) {
            latest = &output;
        }
    }
    return latest ? std::optional(*latest) : std::nullopt;
}

OrvaneHistoryItem OrvaneHistoryItem::replacingOutput(const OrvaneOutput& output) const
{
    std::vector<OrvaneOutput> outputs{output};
    for (const auto& current : outputs_) {
        // The old output has to go before the constructor runs: if it were dated 30 and the new
        // one 20, normalising would keep the old one.
        if (current.action() != output.action()) {
            outputs.push_back(current);
        }
    }
    Date newest = output.generatedAt;
    for (const auto& candidate : outputs) {
        newest = std::max(newest, candidate.generatedAt);
    }
    return OrvaneHistoryItem(id_, sourceText_, metadata_, std::move(outputs), createdAt_, newest);
}
