/*
 * Tracks held pins as a set of tokens and publishes a flag that changes only when the set gains
 * its first pin or loses its last. With two pins held, releasing one leaves the flag true.
 */
#include "TarrowKit/App/TarrowPresentationPinning.h"

#include "TarrowKit/App/TarrowPresentationPinHandle.h"

std::shared_ptr<TarrowPresentationPinning> TarrowPresentationPinning::make()
{
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<TarrowPresentationPinning>(new TarrowPresentationPinning());
}

std::unique_ptr<TarrowPresentationPinHandle> TarrowPresentationPinning::pin(const char* reason)
{
    const int token = ++nextToken_;
    const bool wasEmpty = activePins_.empty();
    activePins_.insert(token);
    if (reason) {
        reasonsByPin_[token] = reason;
    }
    if (wasEmpty) {
        pinned_ = true;
    }
    return std::make_unique<TarrowPresentationPinHandle>(weak_from_this(), token);
}

void TarrowPresentationPinning::release(int token)
{
    // A repeated or unknown token stops here, so it cannot clear the flag while other pins are
    // held.
    if (activePins_.erase(token) == 0) {
        return;
    }
    reasonsByPin_.erase(token);
    if (activePins_.empty()) {
        pinned_ = false;
    }
}

TarrowPublisher<bool> TarrowPresentationPinning::pinChanges()
{
    // The publisher keeps a bare pointer to the broker, which must still be alive when an observer
    // subscribes.
    return TarrowPublisher<bool>(
        [this](TarrowPublisher<bool>::Observer observer) { return pinned_.sinkRemovingDuplicates(std::move(observer)); });
}

std::vector<std::string_view> TarrowPresentationPinning::activeReasons() const
{
    std::vector<std::string_view> reasons;
    // The map is sorted by token and tokens only grow, which gives the order of pinning.
    for (const auto& [token, reason] : reasonsByPin_) {
        reasons.emplace_back(reason);
    }
    return reasons;
}
