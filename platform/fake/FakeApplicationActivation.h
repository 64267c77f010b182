/*
 * Keeps observers in a map under increasing ids, so `activate()` calls them in the order they
 * registered. The removal function given to a subscription holds the map weakly and does nothing
 * once the map is gone.
 */
#pragma once

#include "Ports/ApplicationActivation.h"

#include <functional>
#include <map>
#include <memory>

// Activation that a test announces with `activate()`.
class FakeApplicationActivation final : public ApplicationActivation {
public:
    Subscription observeBecameActive(std::function<void()> observer) override
    {
        const int id = nextId_++;
        observers_->emplace(id, std::move(observer));
        return Subscription([weak = std::weak_ptr(observers_), id] {
            if (auto observers = weak.lock()) {
                observers->erase(id);
            }
        });
    }

    void activate()
    {
        // Iterating over a copy lets an observer add or remove observers; one removed meanwhile is
        // still called this round.
        const auto snapshot = *observers_;
        for (const auto& [id, observer] : snapshot) {
            observer();
        }
    }

    std::size_t observerCount() const { return observers_->size(); }

private:
    int nextId_ = 0;
    std::shared_ptr<std::map<int, std::function<void()>>> observers_ =
        std::make_shared<std::map<int, std::function<void()>>>();
};
