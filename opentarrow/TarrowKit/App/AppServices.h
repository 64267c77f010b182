#pragma once

#include "TarrowKit/App/ServiceKey.h"

#include <any>
#include <memory>
#include <typeindex>
#include <unordered_map>

// The shared services of one module, keyed by key type: two key types are two entries even when
// their services have the same type. A lookup never fails: a key never registered, or whose
// entry holds a value of another type, gives the key's default. Entries are replaced, never
// removed. Main thread only.
class AppServices {
public:
    AppServices() = default;
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The empty registry a view outside any module sees; one per process.
    static const std::shared_ptr<AppServices>& environmentDefault();

    template <ServiceKey K>
    void register_(typename K::Value value)
    {
        storage_[std::type_index(typeid(K))] = std::move(value);
    }

    template <ServiceKey K>
    typename K::Value resolve() const
    {
        if (const auto entry = storage_.find(std::type_index(typeid(K))); entry != storage_.end()) {
            if (const auto* value = std::any_cast<typename K::Value>(&entry->second)) {
                return *value;
            }
        }
        return K::defaultValue();
    }

private:
    std::unordered_map<std::type_index, std::any> storage_;
};
