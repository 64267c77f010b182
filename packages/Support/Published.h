#pragma once

#include "Support/Subscription.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A published property. Every assignment notifies, also of an unchanged value;
// observers run synchronously with the new value while the property still holds the
// old one, then the new value is stored. Main thread only.
template <typename T>
class Published {
public:
    using Observer = std::function<void(const T&)>;

    explicit Published(T initial = T{}) : core_(std::make_shared<Core>(Core{std::move(initial)})) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& value() const { return core_->value; }
    const T& operator()() const { return core_->value; }

    void set(T newValue)
    {
        // Observers may subscribe or cancel while they run; iterate over a snapshot and
        // skip those cancelled meanwhile.
        auto snapshot = core_->observers;
        for (auto& [id, observer] : snapshot) {
            if (core_->observers.contains(id)) {
                (*observer)(newValue);
            }
        }
        core_->value = std::move(newValue);
        if (core_->afterAssignment) {
            core_->afterAssignment();
        }
    }

    Published& operator=(T newValue)
    {
        set(std::move(newValue));
        return *this;
    }

    // Runs after every assignment, once the new value is stored and every observer has
    // been told. One per property: a later call replaces the earlier action.
    void setAfterAssignment(std::function<void()> action) { core_->afterAssignment = std::move(action); }

    // Future assignments only.
    [[nodiscard]] Subscription observe(Observer observer) { return add(std::move(observer)); }

    // The change stream: the current value at once, then every assignment.
    [[nodiscard]] Subscription sink(Observer observer)
    {
        observer(core_->value);
        return add(std::move(observer));
    }

    // The change stream without repeats: the current value at once, then every
    // assignment whose value differs from the last one handed on.
    [[nodiscard]] Subscription sinkRemovingDuplicates(Observer observer)
    {
        auto last = std::make_shared<T>(core_->value);
        observer(core_->value);
        return add([last, observer = std::move(observer)](const T& value) {
            if (!(value == *last)) {
                *last = value;
                observer(value);
            }
        });
    }

private:
    struct Core {
        T value;
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, std::shared_ptr<Observer>> observers;
        std::function<void()> afterAssignment;
    };

    Subscription add(Observer observer)
    {
        const auto id = core_->nextId++;
        core_->observers.emplace(id, std::make_shared<Observer>(std::move(observer)));
        return Subscription([weakCore = std::weak_ptr<Core>(core_), id] {
            if (auto core = weakCore.lock()) {
                core->observers.erase(id);
            }
        });
    }

    std::shared_ptr<Core> core_;
};
