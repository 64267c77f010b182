#pragma once

#include <concepts>

// A key of AppServices: a type that carries no data, naming the service's type `Value` and the
// value a lookup gives when nothing usable is registered (`defaultValue()`).
template <typename K>
concept ServiceKey = requires
{
    typename K::Value;
    {
        K::defaultValue()
        } -> std::convertible_to<typename K::Value>;
};
