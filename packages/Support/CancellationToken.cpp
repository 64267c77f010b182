/*
 * Implements cancellation as a shared state with a flag and a map of callbacks under one mutex.
 * onCancel stores a callback and returns its registration, or runs it at once when the flag is
 * already set; cancel sets the flag and runs what was stored. A child hangs on its parent by the
 * same means: its state owns a registration whose callback cancels it.
 */
#include "Support/CancellationToken.h"

#include "Support/CancellationError.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

struct CancellationState {
    std::mutex mutex;
    bool cancelled = false;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> callbacks;
    CancellationRegistration parentRegistration;

    void cancel()
    {
        // Callbacks are taken out under the lock but run after it is released, so one may register
        // or unregister on this same token without deadlocking.
        std::map<std::uint64_t, std::function<void()>> toRun;
        {
            std::lock_guard lock(mutex);
            if (cancelled) {
                return;
            }
            cancelled = true;
            toRun.swap(callbacks);
        }
        for (auto& [id, callback] : toRun) {
            callback();
        }
    }

    void unregister(std::uint64_t id)
    {
        // Declared before the lock so that it is destroyed after the unlock: destroying the
        // callback's captures may run code that needs this mutex.
        std::function<void()> removed;
        std::lock_guard lock(mutex);
        auto found = callbacks.find(id);
        if (found != callbacks.end()) {
            removed = std::move(found->second);
            callbacks.erase(found);
        }
    }
};

CancellationRegistration::CancellationRegistration(std::weak_ptr<CancellationState> state, std::uint64_t id)
    : state_(std::move(state)), id_(id)
{
}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0))
{
}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept
{
    if (this != &other) {
        reset();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

CancellationRegistration::~CancellationRegistration()
{
    reset();
}

void CancellationRegistration::reset()
{
    if (auto state = state_.lock(); state && id_ != 0) {
        state->unregister(id_);
    }
    state_.reset();
    id_ = 0;
}

CancellationToken::CancellationToken() : state_(std::make_shared<CancellationState>()) {}

void CancellationToken::cancel() const
{
    state_->cancel();
}

bool CancellationToken::isCancelled() const
{
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled()) {
        throw CancellationError();
    }
}

CancellationToken CancellationToken::makeChild() const
{
    CancellationToken child;
    std::weak_ptr<CancellationState> weakChild = child.state_;
    // The callback holds the child weakly, so the parent's map does not keep an abandoned child
    // alive.
    child.state_->parentRegistration = onCancel([weakChild] {
        if (auto state = weakChild.lock()) {
            state->cancel();
        }
    });
    return child;
}

CancellationRegistration CancellationToken::onCancel(std::function<void()> callback) const
{
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->cancelled) {
            auto id = state_->nextId++;
            state_->callbacks.emplace(id, std::move(callback));
            return CancellationRegistration(state_, id);
        }
    }
    // Reached only when already cancelled, so the callback was not moved from; the lock is
    // released by now.
    callback();
    return {};
}
