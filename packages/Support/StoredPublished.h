#pragma once

#include "Support/Published.h"
#include "Support/UserDefaults.h"

#include <functional>
#include <string>

// A published value kept in the user defaults: every assignment notifies its
// observers first and then writes the current value under its key, also when the
// value did not change. A value the defaults cannot store (text that is not UTF-8,
// a number that is not finite) stays published and is logged, never thrown: the
// observers have already seen it. What to load at start is the owner's business.
template <typename T>
class StoredPublished {
public:
    using Encode = std::function<UserDefaultsValue(const T&)>;

    StoredPublished(UserDefaults& defaults, std::string key, T initial, Encode encode)
        : defaults_(defaults), key_(std::move(key)), encode_(std::move(encode)), published_(std::move(initial))
    {
    }

    const T& value() const { return published_.value(); }
    const T& operator()() const { return published_.value(); }
    const std::string& key() const { return key_; }

    void set(T newValue)
    {
        published_.set(std::move(newValue));
        defaults_.trySet(key_, encode_(published_.value()));
    }

    [[nodiscard]] Subscription observe(typename Published<T>::Observer observer)
    {
        return published_.observe(std::move(observer));
    }
    [[nodiscard]] Subscription sink(typename Published<T>::Observer observer)
    {
        return published_.sink(std::move(observer));
    }
    [[nodiscard]] Subscription sinkRemovingDuplicates(typename Published<T>::Observer observer)
    {
        return published_.sinkRemovingDuplicates(std::move(observer));
    }

private:
    UserDefaults& defaults_;
    std::string key_;
    Encode encode_;
    Published<T> published_;
};
