/*
 * Ties a callback's registration to a move-only handle. The handle refers to the cancellation
 * state weakly, so holding one does not keep that state alive.
 */
#pragma once

#include <cstdint>
#include <memory>

struct CancellationState;

// Keeps a cancellation callback registered; destroying or resetting it unregisters.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(std::weak_ptr<CancellationState> state, std::uint64_t id);
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration();

    void reset();

private:
    std::weak_ptr<CancellationState> state_;
    // Zero means nothing is registered; real ids start at 1.
    std::uint64_t id_ = 0;
};
