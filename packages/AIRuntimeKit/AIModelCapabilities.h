/*
 * Packs a model's accepted features into one 64-bit integer, so that union, intersection,
 * difference and membership are single bit operations. A requirement and a model's offer share the
 * same type: the caller builds the set it needs and asks whether the offered set contains it.
 * Values are passed by copy, and only insert and remove change an existing set.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

// What a model accepts, as a set of bit flags. Bits outside the five members stay in
// the raw value and play no part in any check.
class AIModelCapabilities {
public:
    // Declared const here and defined constexpr after the class, because the class is still
    // incomplete at this point and cannot have constexpr members of its own type.
    static const AIModelCapabilities textStreaming;
    static const AIModelCapabilities imageInput;
    static const AIModelCapabilities conversationHistory;
    static const AIModelCapabilities structuredOutput;
    static const AIModelCapabilities toolCalling;

    constexpr AIModelCapabilities() = default;
    constexpr explicit AIModelCapabilities(std::uint64_t rawValue) : rawValue_(rawValue) {}
    constexpr AIModelCapabilities(std::initializer_list<AIModelCapabilities> members)
    {
        for (auto member : members) {
            rawValue_ |= member.rawValue_;
        }
    }

    constexpr std::uint64_t rawValue() const { return rawValue_; }
    constexpr bool isEmpty() const { return rawValue_ == 0; }

    // True when every flag of `members` is set.
    constexpr bool contains(AIModelCapabilities members) const
    {
        // Comparing with `members`, not with zero, demands the whole group: 5 contains 4 but not
        // 6, since 5 & 6 is 4. An empty `members` is always contained.
        return (rawValue_ & members.rawValue_) == members.rawValue_;
    }
    constexpr bool isSubset(AIModelCapabilities of) const { return (rawValue_ & ~of.rawValue_) == 0; }
    constexpr bool isSuperset(AIModelCapabilities of) const { return of.isSubset(*this); }

    constexpr void insert(AIModelCapabilities members) { rawValue_ |= members.rawValue_; }
    constexpr void remove(AIModelCapabilities members) { rawValue_ &= ~members.rawValue_; }

    friend constexpr AIModelCapabilities operator|(AIModelCapabilities lhs, AIModelCapabilities rhs)
    {
        return AIModelCapabilities(lhs.rawValue_ | rhs.rawValue_);
    }
    friend constexpr AIModelCapabilities operator&(AIModelCapabilities lhs, AIModelCapabilities rhs)
    {
        return AIModelCapabilities(lhs.rawValue_ & rhs.rawValue_);
    }
    // The flags of `lhs` that `rhs` lacks.
    friend constexpr AIModelCapabilities operator-(AIModelCapabilities lhs, AIModelCapabilities rhs)
    {
        return AIModelCapabilities(lhs.rawValue_ & ~rhs.rawValue_);
    }

    constexpr bool operator==(const AIModelCapabilities&) const = default;

private:
    std::uint64_t rawValue_ = 0;
};

// Each flag is a separate power of two, so a union loses nothing: imageInput | toolCalling is 2 |
// 16 = 18. A new flag needs a bit of its own.
inline constexpr AIModelCapabilities AIModelCapabilities::textStreaming(1);
inline constexpr AIModelCapabilities AIModelCapabilities::imageInput(2);
inline constexpr AIModelCapabilities AIModelCapabilities::conversationHistory(4);
inline constexpr AIModelCapabilities AIModelCapabilities::structuredOutput(8);
inline constexpr AIModelCapabilities AIModelCapabilities::toolCalling(16);

template <>
struct std::hash<AIModelCapabilities> {
    std::size_t operator()(AIModelCapabilities capabilities) const noexcept
    {
        return std::hash<std::uint64_t>{}(capabilities.rawValue());
    }
};
