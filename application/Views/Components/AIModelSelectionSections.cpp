/*
 * Turns model catalogues and the ChatGPT account's model list into the sections of the picker. A
 * request for the ChatGPT connection builds one section from the models passed in; other
 * connections are mapped to their provider, whose catalogue supplies the current and previous
 * options. Both paths make their rows through the same helper, so value, logo and search terms are
 * formed alike. The sections are built anew on each call.
 */
#include "Views/Components/AIModelSelectionSections.h"

#include "ChatGPTAuthKit/ChatGPTModel.h"
#include "Domain/ClaudeModelCatalog.h"
#include "Domain/GeminiModelCatalog.h"
#include "Domain/OpenAIModelCatalog.h"
#include "Domain/OpenRouterModelCatalog.h"
#include "Views/Settings/AIProviderLogo.h"
#include "Views/Components/OrvaneSystemColors.h"

#include <QString>

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

namespace {

using Item = OrvaneSelectionItem<std::string>;
using Sections = AIModelSelectionSections::Sections;

// The switch names its providers without a default, so compilers that check enum switches can
// point out a provider added later. The empty return covers a value outside those cases.
std::string_view searchName(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openRouter: return "OpenRouter";
    case AIProvider::openAI: return "OpenAI";
    case AIProvider::gemini: return "Google Gemini";
    case AIProvider::claude: return "Claude";
    }
    return {};
}

// The identifier is both the row's value and a search term, so a model can be looked up by it even
// when its title reads differently.
Item item(const std::string& identifier, const std::string& title, AIProvider provider)
{
    return Item{.value = identifier,
                .title = title,
                .icon = OrvaneSelectionIcon::asset(std::string(AIProviderLogo::assetName(provider))),
                .searchTerms = {identifier, std::string(searchName(provider))}};
}

// The secondary label colour the untitled account section is tinted with.
const TarrowSchemeColor& secondaryLabel()
{
    static const TarrowSchemeColor color{QColor(60, 60, 67, 153), QColor(235, 235, 245, 153)};
    return color;
}

// The provider is asked for per identifier, not per catalogue, because one catalogue may hold
// models of several vendors.
template <class Option>
Sections catalogueSections(const std::vector<Option>& current, const std::vector<Option>& previous,
                           const std::function<AIProvider(const std::string&)>& providerForIdentifier)
{
    const auto items = [&](const std::vector<Option>& options) {
        std::vector<Item> made;
        made.reserve(options.size());
        for (const Option& option : options) {
            made.push_back(item(option.id, option.displayName, providerForIdentifier(option.id)));
        }
        return made;
    };
    return {
        {"latest", "Latest", OrvaneSystemColors::success(), items(current)},
        {"previous", "Previous", OrvaneSystemColors::warning(), items(previous)},
    };
}

// For catalogues with a single provider: the callback ignores the identifier. `Catalog` can't be
// deduced from the argument, so callers must name it.
template <class Catalog>
Sections catalogueSections(AIProvider provider)
{
    return catalogueSections(Catalog::currentOptions(), Catalog::previousOptions(),
                             [provider](const std::string&) { return provider; });
}

Sections chatGPTSections(const std::string& selectedIdentifier, const std::vector<ChatGPTModel>& models)
{
    std::vector<Item> items;
    // One place more than the models, so that inserting the missing selection below doesn't
    // reallocate.
    items.reserve(models.size() + 1);
    for (const ChatGPTModel& model : models) {
        items.push_back(item(model.slug, model.displayName, AIProvider::openAI));
    }
    const bool listed =
        std::ranges::any_of(items, [&](const Item& listed) { return listed.value == selectedIdentifier; });
    // A selection the account doesn't list goes first, with its identifier as title because no
    // display name is known. With models a and b and the selection c, the rows are c, a, b; with
    // no models, c stands alone.
    if (!listed) {
        items.insert(items.begin(), item(selectedIdentifier, selectedIdentifier, AIProvider::openAI));
    }
    return {{"available", std::nullopt, secondaryLabel(), std::move(items)}};
}

} // namespace

AIProvider AIModelSelectionSections::providerOfOpenRouterModel(const std::string& identifier)
{
    const std::string lowered = QString::fromStdString(identifier).toLower().toStdString();
    const auto startsWithVendor = [&](std::string_view vendor) {
        // The slash belongs to the prefix, so "openai/x" matches while "openai-x/y" doesn't. The
        // text is already in lower case, so the vendors passed in must be too.
        const std::string plain = std::string(vendor) + "/";
        return lowered.starts_with(plain) || lowered.starts_with("~" + plain);
    };
    if (startsWithVendor("openai")) {
        return AIProvider::openAI;
    }
    if (startsWithVendor("google")) {
        return AIProvider::gemini;
    }
    if (startsWithVendor("anthropic")) {
        return AIProvider::claude;
    }
    return AIProvider::openRouter;
}

Sections AIModelSelectionSections::make(AIConnectionOption option, const std::string& selectedIdentifier,
                                        const std::vector<ChatGPTModel>& chatGPTModels)
{
    // Decided before the provider lookup, since these models come from the caller and not from a
    // catalogue.
    if (option == AIConnectionOption::chatGPT) {
        return chatGPTSections(selectedIdentifier, chatGPTModels);
    }
    return make(providerOf(option));
}

Sections AIModelSelectionSections::make(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openRouter:
        // Passes the vendor lookup itself as the callback, so each row gets the logo of its
        // model's vendor, not the one of the connection.
        return catalogueSections(OpenRouterModelCatalog::currentOptions(), OpenRouterModelCatalog::previousOptions(),
                                 providerOfOpenRouterModel);
    case AIProvider::openAI: return catalogueSections<OpenAIModelCatalog>(provider);
    case AIProvider::gemini: return catalogueSections<GeminiModelCatalog>(provider);
    case AIProvider::claude: return catalogueSections<ClaudeModelCatalog>(provider);
    }
    return {};
}
