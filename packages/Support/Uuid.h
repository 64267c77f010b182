#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A universally unique identifier. Text form: the canonical 36 characters
// (8-4-4-4-12 hexadecimal digits with hyphens); parsing accepts either letter case.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default;
    explicit constexpr Uuid(const Bytes& bytes) : bytes_(bytes) {}

    static std::optional<Uuid> parse(std::string_view text);
    // A random (version 4) identifier from the system's secure random source.
    static Uuid random();

    const Bytes& bytes() const { return bytes_; }
    std::string uppercaseString() const;
    std::string lowercaseString() const;

    auto operator<=>(const Uuid&) const = default;

private:
    Bytes bytes_{};
};

template <>
struct std::hash<Uuid> {
    std::size_t operator()(const Uuid& uuid) const noexcept;
};
