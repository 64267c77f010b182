/*
 * Turns text into a checked summary language and builds the lists to choose from. Outside text
 * enters through fromRawValue, which accepts it only if it is "source" or an output language's
 * tag, while the lists build their values straight from known tags. Each list is made once, on
 * first use, and handed out by reference afterwards.
 */
#include "Domain/SummaryLanguagePreference.h"

#include <algorithm>

std::optional<SummaryLanguagePreference> SummaryLanguagePreference::fromRawValue(std::string_view raw)
{
    // Rewritten before the check, so a value made from "english" equals, and hashes like, one made
    // from "en".
    if (raw == "english") {
        raw = "en";
    } else if (raw == "ukrainian") {
        raw = "uk";
    }
    // The leading :: reaches the free function; the plain name would find this member.
    if (raw == sourceRawValue || ::fromRawValue<OutputLanguagePreference>(raw)) {
        return SummaryLanguagePreference(std::string(raw));
    }
    return std::nullopt;
}

SummaryLanguagePreference SummaryLanguagePreference::source()
{
    return SummaryLanguagePreference(std::string(sourceRawValue));
}

const std::vector<SummaryLanguagePreference>& SummaryLanguagePreference::allCases()
{
    static const std::vector<SummaryLanguagePreference> cases = [] {
        std::vector<SummaryLanguagePreference> values{source()};
        for (OutputLanguagePreference language : ::allCases<OutputLanguagePreference>()) {
            values.push_back(SummaryLanguagePreference(std::string(::rawValue(language))));
        }
        return values;
    }();
    return cases;
}

const std::vector<SummaryLanguagePreference>& SummaryLanguagePreference::pickerCases()
{
    static const std::vector<SummaryLanguagePreference> cases = [] {
        const std::string english(::rawValue(OutputLanguagePreference::english));
        std::vector<SummaryLanguagePreference> others;
        for (const SummaryLanguagePreference& language : allCases()) {
            if (language.rawValue() != english) {
                others.push_back(language);
            }
        }
        // English stays out of the sort and is put in front afterwards. "Same as source" lands
        // between "Russian" and "Spanish".
        std::ranges::stable_sort(others, std::less<>{}, &SummaryLanguagePreference::displayName);
        others.insert(others.begin(), SummaryLanguagePreference(english));
        return others;
    }();
    return cases;
}

std::optional<OutputLanguagePreference> SummaryLanguagePreference::outputLanguage() const
{
    return ::fromRawValue<OutputLanguagePreference>(rawValue_);
}

std::string_view SummaryLanguagePreference::displayName() const
{
    if (const auto language = outputLanguage()) {
        return ::displayName(*language);
    }
    return "Same as source";
}
