#include "Views/Components/AIModelSelectionSections.h"

#include "Domain/ClaudeModelCatalog.h"
#include "Domain/GeminiModelCatalog.h"
#include "Domain/OpenAIModelCatalog.h"
#include "Domain/OpenRouterModelCatalog.h"
#include "Views/Components/OrvaneSystemColors.h"
#include "Views/Settings/AIProviderLogo.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace AIModelSelectionSections {

namespace {

using Item = OrvaneSelectionItem<std::string>;

// The secondary label colour, for the account section's header.
const OrvaneSystemColor secondaryTint{QColor(0x3C, 0x3C, 0x43, 0x99), QColor(0xEB, 0xEB, 0xF5, 0x99)};

Item item(std::string identifier, std::string title, AIProvider provider)
{
    std::string searchName(displayName(provider));
    return {identifier, std::move(title), OrvaneSelectionIcon::asset(std::string(AIProviderLogo::assetName(provider))),
            {identifier, std::move(searchName)}};
}

std::vector<Section> chatGPTSections(const std::string& selectedIdentifier, const std::vector<ChatGPTModel>& models)
{
    std::vector<Item> items;
    items.reserve(models.size() + 1);
    for (const auto& model : models) {
        items.push_back(item(model.slug, model.displayName, AIProvider::openAI));
    }
    const bool listed =
        std::any_of(items.begin(), items.end(), [&](const Item& each) { return each.value == selectedIdentifier; });
    if (!listed) {
        items.insert(items.begin(), item(selectedIdentifier, selectedIdentifier, AIProvider::openAI));
    }
    return {Section{"available", std::nullopt, secondaryTint, std::move(items)}};
}

template <class Options, class ProviderFor>
std::vector<Section> catalogueSections(const Options& current, const Options& previous, ProviderFor providerFor)
{
    const auto items = [&](const Options& options) {
        std::vector<Item> made;
        made.reserve(options.size());
        for (const auto& option : options) {
            made.push_back(item(option.id, option.displayName, providerFor(option.id)));
        }
        return made;
    };
    return {Section{"latest", std::string("Latest"), OrvaneSystemColors::success(), items(current)},
            Section{"previous", std::string("Previous"), OrvaneSystemColors::warning(), items(previous)}};
}

template <class Catalog>
std::vector<Section> catalogueSections(AIProvider provider)
{
    return catalogueSections(Catalog::currentOptions(), Catalog::previousOptions(),
                             [provider](const std::string&) { return provider; });
}

} // namespace

AIProvider openRouterVendor(const std::string& identifier)
{
    std::string lowered = identifier;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::array<std::pair<std::string_view, AIProvider>, 3> vendors{{
        {"openai/", AIProvider::openAI},
        {"google/", AIProvider::gemini},
        {"anthropic/", AIProvider::claude},
    }};
    const std::string_view text = lowered;
    for (const auto& [prefix, provider] : vendors) {
        if (text.starts_with(prefix) || (text.starts_with('~') && text.substr(1).starts_with(prefix))) {
            return provider;
        }
    }
    return AIProvider::openRouter;
}

std::vector<Section> make(AIConnectionOption option, const std::string& selectedIdentifier,
                          const std::vector<ChatGPTModel>& chatGPTModels)
{
    if (option == AIConnectionOption::chatGPT) {
        return chatGPTSections(selectedIdentifier, chatGPTModels);
    }
    return make(providerOf(option));
}

std::vector<Section> make(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return catalogueSections<OpenAIModelCatalog>(AIProvider::openAI);
    case AIProvider::gemini: return catalogueSections<GeminiModelCatalog>(AIProvider::gemini);
    case AIProvider::claude: return catalogueSections<ClaudeModelCatalog>(AIProvider::claude);
    case AIProvider::openRouter:
        return catalogueSections(OpenRouterModelCatalog::currentOptions(), OpenRouterModelCatalog::previousOptions(),
                                 openRouterVendor);
    }
    return {};
}

} // namespace AIModelSelectionSections
