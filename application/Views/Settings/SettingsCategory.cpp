/*
 * Holds the texts of the settings categories in one table, from which each public lookup reads a
 * single field through textsOf().
 */
#include "Views/Settings/SettingsCategory.h"

namespace {

// The views point at string literals, so callers may keep them for the life of the program.
struct CategoryTexts {
    std::string_view raw;
    std::string_view title;
    std::string_view systemImage;
    std::string_view searchKeywords;
};

// The enumerator's value is the row index: shortcuts is 4 and reads the fifth row. Reordering one
// side alone silently mixes up the texts, and an enumerator without a row makes at() throw
// std::out_of_range.
const CategoryTexts& textsOf(SettingsCategory category)
{
    // Adjacent literals join into one string, so the trailing spaces inside the appearance
    // keywords keep their words apart.
    static const std::array<CategoryTexts, 7> texts{{
        {"general", "General", "gearshape",
         "General launch at login startup onboarding setup reset preferences privacy analytics anonymous usage data"},
        {"actions", "Actions", "wand.and.stars",
         "Actions default summary length language instructions translation translate"},
        {"ai", "AI", "sparkles",
         "AI provider connection ChatGPT OpenAI OpenRouter Gemini Google Claude Anthropic model API key token"},
        {"appearance", "Appearance", "paintpalette",
         "Appearance theme system light dark layout display panel behavior keep open lock accent color result text "
         "font "
         "size tarrow"},
        {"shortcuts", "Shortcuts", "keyboard", "Shortcuts hotkey keyboard double-copy recognition interval"},
        {"plugins", "Plugins", "puzzlepiece.extension",
         "Plugins Notion Obsidian integration folder automatic save autosave automation"},
        {"about", "About", "info.circle", "About version update updates check"},
    }};
    return texts.at(static_cast<std::size_t>(category));
}

} // namespace

std::string_view rawValue(SettingsCategory category)
{
    return textsOf(category).raw;
}

std::string_view SettingsCategoryText::title(SettingsCategory category)
{
    return textsOf(category).title;
}

std::string_view SettingsCategoryText::systemImage(SettingsCategory category)
{
    return textsOf(category).systemImage;
}

std::string_view SettingsCategoryText::searchKeywords(SettingsCategory category)
{
    return textsOf(category).searchKeywords;
}
