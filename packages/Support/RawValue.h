#pragma once

#include <optional>
#include <string_view>

// Enumerations with string raw values: each enumeration `E` declares
//   std::string_view rawValue(E);
//   template <> struct EnumCases<E> { static constexpr std::array values{...}; };
// and gets `fromRawValue<E>` (exact, case-sensitive) and `allCases<E>()` from here.
template <typename E>
struct EnumCases;

template <typename E>
constexpr const auto& allCases()
{
    return EnumCases<E>::values;
}

template <typename E>
std::optional<E> fromRawValue(std::string_view raw)
{
    for (E value : EnumCases<E>::values) {
        if (rawValue(value) == raw) {
            return value;
        }
    }
    return std::nullopt;
}
