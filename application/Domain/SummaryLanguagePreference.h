#pragma once

#include "Domain/OutputLanguagePreference.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The language a summary is written in: "source" (the source text's own language) or
// the raw value of an output language. Only those values can be held.
class SummaryLanguagePreference {
public:
    static constexpr std::string_view sourceRawValue = "source";

    // Accepts "source" and the output languages' raw values, exactly; the older values
    // "english" and "ukrainian" become "en" and "uk".
    static std::optional<SummaryLanguagePreference> fromRawValue(std::string_view raw);
    static SummaryLanguagePreference source();

    // "source" followed by every output language, in the languages' order.
    static const std::vector<SummaryLanguagePreference>& allCases();
    // English first, then the rest by display name ("Same as source" among them).
    static const std::vector<SummaryLanguagePreference>& pickerCases();

    const std::string& rawValue() const { return rawValue_; }
    const std::string& id() const { return rawValue_; }
    // The output language chosen; none for "source".
    std::optional<OutputLanguagePreference> outputLanguage() const;
    // The output language's display name, or "Same as source".
    std::string_view displayName() const;

    bool operator==(const SummaryLanguagePreference&) const = default;

private:
    explicit SummaryLanguagePreference(std::string rawValue) : rawValue_(std::move(rawValue)) {}

    std::string rawValue_;
};

template <>
struct std::hash<SummaryLanguagePreference> {
    std::size_t operator()(const SummaryLanguagePreference& language) const noexcept
    {
        return std::hash<std::string>{}(language.rawValue());
    }
};
