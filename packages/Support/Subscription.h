/*
 * Holds one cancel action and runs it at most once: on cancel(), on destruction, or when another
 * subscription is moved in. A default-constructed or moved-from one holds nothing to run.
 */
#pragma once

#include <functional>
#include <utility>

// Keeps an observation alive; destroying or cancelling it ends the observation.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        // Emptied before the call, so an action that reaches back here finds nothing left to run.
        if (auto cancel = std::exchange(cancel_, {})) {
            cancel();
        }
    }

private:
    std::function<void()> cancel_;
};
