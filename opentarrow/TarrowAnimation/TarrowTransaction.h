#pragma once

#include "TarrowAnimation/TarrowAnimation.h"

#include <optional>
#include <utility>

// The animation that goes with the state changes being made right now. A controller
// makes its changes inside with(); views that observe the state synchronously read
// current() while they react and move with that animation. Outside any with(), and
// inside with(std::nullopt), changes are not animated. Per thread; views live on the
// main thread.
class TarrowTransaction {
public:
    template <typename Body>
    static decltype(auto) with(std::optional<TarrowAnimation> animation, Body&& body)
    {
        Scope scope(std::move(animation));
        return std::forward<Body>(body)();
    }

    static const std::optional<TarrowAnimation>& current();

private:
    // Makes an animation current for its lifetime and restores the one before it, also
    // when the body throws.
    class Scope {
    public:
        explicit Scope(std::optional<TarrowAnimation> animation);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::optional<TarrowAnimation> previous_;
    };
};
