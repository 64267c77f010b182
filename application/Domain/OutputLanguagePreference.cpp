#include "Domain/OutputLanguagePreference.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <ranges>

const std::vector<OutputLanguagePreference>& outputLanguagePickerCases()
{
    static const std::vector<OutputLanguagePreference> cases = [] {
        std::vector<OutputLanguagePreference> others;
        for (OutputLanguagePreference language : allCases<OutputLanguagePreference>()) {
            if (language != OutputLanguagePreference::english) {
                others.push_back(language);
            }
        }
        std::ranges::stable_sort(others, std::less<>{},
                                 [](OutputLanguagePreference language) { return displayName(language); });
        others.insert(others.begin(), OutputLanguagePreference::english);
        return others;
    }();
    return cases;
}

OutputLanguagePreference defaultOutputLanguage(const std::vector<std::string>& preferredLanguages)
{
    std::string tag = preferredLanguages.empty() ? std::string("en") : preferredLanguages.front();
    std::ranges::replace(tag, '_', '-');
    tag = QString::fromStdString(tag).toLower().toStdString();

    if (tag.starts_with("zh")) {
        return OutputLanguagePreference::simplifiedChinese;
    }
    for (OutputLanguagePreference language : allCases<OutputLanguagePreference>()) {
        std::string raw(rawValue(language));
        std::ranges::transform(raw, raw.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        if (tag == raw || tag.starts_with(raw + "-")) {
            return language;
        }
    }
    return OutputLanguagePreference::english;
}

OutputLanguagePreference systemDefaultOutputLanguage()
{
    std::vector<std::string> tags;
    for (const QString& tag : QLocale::system().uiLanguages()) {
        tags.push_back(tag.toStdString());
    }
    return defaultOutputLanguage(tags);
}
