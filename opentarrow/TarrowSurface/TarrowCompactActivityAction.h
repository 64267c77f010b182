#pragma once

#include <functional>
#include <utility>

// What compact views call when what they show changes, so the surface lifts its idle dimming.
// A view outside a surface holds the default, which does nothing.
struct TarrowCompactActivityAction {
    // Runs on the main thread.
    std::function<void()> action = [] {};

    TarrowCompactActivityAction() = default;
    explicit TarrowCompactActivityAction(std::function<void()> action) : action(std::move(action)) {}

    void operator()() const
    {
        if (action) {
            action();
        }
    }
};
