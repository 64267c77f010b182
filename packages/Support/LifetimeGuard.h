#pragma once

#include <memory>

// Lets a coroutine that may outlive an object tell whether the object still exists:
// the object holds a guard, the coroutine a watcher taken from it.
class LifetimeGuard {
public:
    class Watcher {
    public:
        bool isAlive() const { return !token_.expired(); }

    private:
        friend class LifetimeGuard;
        explicit Watcher(std::weak_ptr<const int> token) : token_(std::move(token)) {}
        std::weak_ptr<const int> token_;
    };

    LifetimeGuard() = default;
    LifetimeGuard(const LifetimeGuard&) = delete;
    LifetimeGuard& operator=(const LifetimeGuard&) = delete;

    Watcher watcher() const { return Watcher(token_); }

private:
    std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};
