#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// A language results can be written in. The raw values are language tags.
enum class OutputLanguagePreference {
    english,
    ukrainian,
    polish,
    german,
    french,
    spanish,
    italian,
    portuguese,
    russian,
    dutch,
    japanese,
    simplifiedChinese,
    korean,
    hebrew,
    yiddish,
    arabic,
    persian,
};

template <>
struct EnumCases<OutputLanguagePreference> {
    using L = OutputLanguagePreference;
    static constexpr std::array values{
        L::english, L::ukrainian,  L::polish,  L::german, L::french,   L::spanish,
        L::italian, L::portuguese, L::russian, L::dutch,  L::japanese, L::simplifiedChinese,
        L::korean,  L::hebrew,     L::yiddish, L::arabic, L::persian,
    };
};

constexpr std::string_view rawValue(OutputLanguagePreference language)
{
    using L = OutputLanguagePreference;
    switch (language) {
    case L::english: return "en";
    case L::ukrainian: return "uk";
    case L::polish: return "pl";
    case L::german: return "de";
    case L::french: return "fr";
    case L::spanish: return "es";
    case L::italian: return "it";
    case L::portuguese: return "pt";
    case L::russian: return "ru";
    case L::dutch: return "nl";
    case L::japanese: return "ja";
    case L::simplifiedChinese: return "zh-Hans";
    case L::korean: return "ko";
    case L::hebrew: return "he";
    case L::yiddish: return "yi";
    case L::arabic: return "ar";
    case L::persian: return "fa";
    }
    return {};
}

// The name pickers show.
constexpr std::string_view displayName(OutputLanguagePreference language)
{
    using L = OutputLanguagePreference;
    switch (language) {
    case L::english: return "English";
    case L::ukrainian: return "Ukrainian";
    case L::polish: return "Polish";
    case L::german: return "German";
    case L::french: return "French";
    case L::spanish: return "Spanish";
    case L::italian: return "Italian";
    case L::portuguese: return "Portuguese";
    case L::russian: return "Russian";
    case L::dutch: return "Dutch";
    case L::japanese: return "Japanese";
    case L::simplifiedChinese: return "Chinese (Simplified)";
    case L::korean: return "Korean";
    case L::hebrew: return "Hebrew";
    case L::yiddish: return "Yiddish";
    case L::arabic: return "Arabic";
    case L::persian: return "Persian";
    }
    return {};
}

// The name written into prompts.
constexpr std::string_view promptName(OutputLanguagePreference language)
{
    return displayName(language);
}

// English first, then the others by display name.
const std::vector<OutputLanguagePreference>& outputLanguagePickerCases();

// The language of the first of the given preferred language tags ("pt-BR", "uk_UA"):
// matched on its leading subtag(s), any Chinese tag giving Simplified Chinese, and
// English when the list is empty or nothing matches.
OutputLanguagePreference defaultOutputLanguage(const std::vector<std::string>& preferredLanguages);

// defaultOutputLanguage of the person's preferred interface languages, read anew on each call.
OutputLanguagePreference systemDefaultOutputLanguage();
