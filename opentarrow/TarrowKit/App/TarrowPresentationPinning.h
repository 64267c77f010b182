#pragma once

#include "Support/Published.h"
#include "TarrowKit/TarrowPublisher.h"

#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

class TarrowPresentationPinHandle;

// Keeps the panel expanded while someone needs the user's attention (an open file dialog, an
// editor): any client takes a pin, and the panel counts as pinned while at least one is held.
// Always held by a std::shared_ptr (make it with `make()`); handles hold it weakly.
// Main thread only.
class TarrowPresentationPinning : public std::enable_shared_from_this<TarrowPresentationPinning> {
public:
    static std::shared_ptr<TarrowPresentationPinning> make();
    TarrowPresentationPinning(const TarrowPresentationPinning&) = delete;
    TarrowPresentationPinning& operator=(const TarrowPresentationPinning&) = delete;

    // `reason` labels the pin for diagnostics ("file-picker", "view-modifier"); it must be a
    // string literal or live as long. Tokens count up from 1 and are never reused.
    [[nodiscard]] std::unique_ptr<TarrowPresentationPinHandle> pin(const char* reason = nullptr);
    // Releases one pin; a token that is not held changes nothing.
    void release(int token);

    bool isPinned() const { return !activePins_.empty(); }
    // True while pinned: the current value at once, then only the changes.
    TarrowPublisher<bool> pinChanges();
    // The reasons of the held pins in the order they were taken; pins without one are skipped.
    std::vector<std::string_view> activeReasons() const;

private:
    TarrowPresentationPinning() = default;

    std::set<int> activePins_;
    std::map<int, const char*> reasonsByPin_;
    int nextToken_ = 0;
    Published<bool> pinned_{false};
};
