#pragma once

#include "Support/Published.h"
#include "Support/Subscription.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// A read-only change stream of a published value: a new observer gets the current value at
// once, then every assigned value, an unchanged one included. It hands out no way to assign.
template <typename T>
class TarrowPublisher {
public:
    using Observer = std::function<void(const T&)>;
    using Sink = std::function<Subscription(Observer)>;

    explicit TarrowPublisher(Sink sink) : sink_(std::move(sink)) {}

    // The stream of a published property; the property must outlive the publisher (the
    // subscriptions may outlive both).
    static TarrowPublisher of(Published<T>& property)
    {
        return TarrowPublisher([&property](Observer observer) { return property.sink(std::move(observer)); });
    }

    [[nodiscard]] Subscription sink(Observer observer) const { return sink_(std::move(observer)); }

    // The current value at once, then only values that differ from the last one handed on.
    [[nodiscard]] Subscription sinkRemovingDuplicates(Observer observer) const
    {
        auto last = std::make_shared<std::optional<T>>();
        return sink_([last, observer = std::move(observer)](const T& value) {
            if (!last->has_value() || !(**last == value)) {
                *last = value;
                observer(value);
            }
        });
    }

private:
    Sink sink_;
};
