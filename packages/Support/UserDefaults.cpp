/*
 * Checks preferences on their way into a store and converts them on their way out, leaving the
 * storage itself to the virtual `value` and `store`. A write runs through `set`, which throws
 * before reaching `store` when the key or the value fails its checks; `trySet` turns that
 * exception into a log line and false. The strict reads return a value only when it has exactly
 * the kind asked for, while the two lenient readings convert between kinds. Nothing is cached
 * here, so a read always asks `value` again.
 */
#include "Support/UserDefaults.h"

#include "Support/JsonEncodingError.h"
#include "Support/UnicodeText.h"

#include <QDebug>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The reason `value` cannot be stored, or nullopt when it can.
std::optional<std::string> storageProblem(const UserDefaultsValue& value)
{
    if (const auto* number = std::get_if<double>(&value.value); number && !std::isfinite(*number)) {
        return "a number is not finite";
    }
    // Only texts must be UTF-8: bytes held as `Data` pass unchecked, whatever they contain.
    if (const auto* text = std::get_if<std::string>(&value.value); text && !isValidUtf8(*text)) {
        return "a text is not valid UTF-8";
    }
    if (const auto* array = std::get_if<UserDefaultsValue::Array>(&value.value)) {
        // Arrays can nest, so the check recurses, and one bad element at any depth rejects the
        // whole value.
        for (const auto& element : *array) {
            if (auto problem = storageProblem(element)) {
                return problem;
            }
        }
    }
    return std::nullopt;
}

template <typename T>
std::optional<T> valueOfKind(const std::optional<UserDefaultsValue>& stored)
{
    if (stored) {
        if (const auto* typed = std::get_if<T>(&stored->value)) {
            return *typed;
        }
    }
    return std::nullopt;
}

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowercase)
{
    // Only `text` is lowered, so `lowercase` must already be in lower case. Different lengths
    // compare unequal, so "yes " does not match "yes".
    return std::ranges::equal(text, lowercase, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

bool isNonZeroWholeNumber(std::string_view text)
{
    // Looking at digits instead of converting them means a long number cannot overflow. After one
    // optional sign, "-3" and "007" pass, while "0", "+", "1.5" and " 1" do not.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })
           && std::ranges::any_of(text, [](char c) { return c != '0'; });
}

} // namespace

void UserDefaults::set(std::string_view key, const UserDefaultsValue& value)
{
    // With the key checked first, the message below can only quote valid UTF-8.
    if (!isValidUtf8(key)) {
        throw JsonEncodingError("A user-defaults key must be valid UTF-8 text.");
    }
    if (auto problem = storageProblem(value)) {
        throw JsonEncodingError("The value of \u201c" + std::string(key) + "\u201d cannot be stored: " + *problem
                                + ".");
    }
    store(key, value);
}

bool UserDefaults::trySet(std::string_view key, const UserDefaultsValue& value)
{
    // Only JsonEncodingError is caught; any other exception from `store` still reaches the caller.
    try {
        set(key, value);
        return true;
    } catch (const JsonEncodingError& error) {
        qWarning().noquote() << "A preference was kept in memory only:" << QString::fromStdString(error.description());
        return false;
    }
}

std::optional<double> UserDefaults::doubleValue(std::string_view key) const
{
    return valueOfKind<double>(value(key));
}

std::optional<bool> UserDefaults::boolValue(std::string_view key) const
{
    return valueOfKind<bool>(value(key));
}

std::optional<std::string> UserDefaults::stringValue(std::string_view key) const
{
    return valueOfKind<std::string>(value(key));
}

std::optional<std::string> UserDefaults::dataValue(std::string_view key) const
{
    if (auto data = valueOfKind<UserDefaultsValue::Data>(value(key))) {
        return std::move(data->bytes);
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArrayValue(std::string_view key) const
{
    auto array = valueOfKind<UserDefaultsValue::Array>(value(key));
    if (!array) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    texts.reserve(array->size());
    for (auto& element : *array) {
        auto* text = std::get_if<std::string>(&element.value);
        if (!text) {
            // One element of another kind voids the whole result, so a caller never gets a
            // shortened list. An empty array gives an empty vector, not nullopt.
            return std::nullopt;
        }
        texts.push_back(std::move(*text));
    }
    return texts;
}

bool UserDefaults::boolReading(std::string_view key) const
{
    const auto stored = value(key);
    if (!stored) {
        return false;
    }
    if (const auto* flag = std::get_if<bool>(&stored->value)) {
        return *flag;
    }
    if (const auto* number = std::get_if<double>(&stored->value)) {
        return *number != 0;
    }
    if (const auto* text = std::get_if<std::string>(&stored->value)) {
        return equalsIgnoringAsciiCase(*text, "yes") || equalsIgnoringAsciiCase(*text, "true")
               || isNonZeroWholeNumber(*text);
    }
    return false;
}

std::optional<std::string> UserDefaults::stringReading(std::string_view key) const
{
    auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    if (auto* text = std::get_if<std::string>(&stored->value)) {
        return std::move(*text);
    }
    if (const auto* number = std::get_if<double>(&stored->value)) {
        // The shortest round-trip form of a double takes at most 24 characters, such as
        // "-2.2250738585072014e-308", so the buffer suffices. `to_chars` writes no terminator; the
        // end comes from `result.ptr`.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *number);
        return std::string(buffer, result.ptr);
    }
    if (const auto* flag = std::get_if<bool>(&stored->value)) {
        return *flag ? "1" : "0";
    }
    return std::nullopt;
}
