/*
 * Checks how the model picker's sections are built, either from a provider's catalogue or from the
 * model list of a ChatGPT account. The first test pins the rule that maps an OpenRouter identifier
 * to a vendor, then uses that rule to predict the logo of each item `make` returns. The second
 * compares the overload taking a connection option with the one taking a provider. The last covers
 * the account list, where the selected model has to appear even if the account doesn't list it.
 */
#include "ChatGPTAuthKit/ChatGPTModel.h"
#include "Domain/ClaudeModelCatalog.h"
#include "Domain/GeminiModelCatalog.h"
#include "Domain/OpenAIModelCatalog.h"
#include "Domain/OpenRouterModelCatalog.h"
#include "Views/Components/AIModelSelectionSections.h"

#include <gtest/gtest.h>

namespace {

using Option = AIConnectionOption;

// The pointer leads into the item itself, so it is valid only while that item lives; null means no
// icon is set.
const OrvaneSelectionIcon* iconOf(const OrvaneSelectionItem<std::string>& item)
{
    return item.icon ? &*item.icon : nullptr;
}

// Needs an item whose icon is set and holds an `Asset`; with another kind of icon `std::get`
// throws.
std::string assetOf(const OrvaneSelectionItem<std::string>& item)
{
    return std::get<OrvaneSelectionIcon::Asset>(iconOf(item)->value).name;
}

TEST(AIModelSelectionSections, OpenRouterModelsTakeTheirVendorsLogoWhateverTheCaseAndTilde)
{
    struct Case {
        std::string identifier;
        AIProvider provider;
    };
    // The last two rows begin with a known vendor's name but go on before the slash, so a plain
    // prefix match would wrongly give openAI and gemini.
    const Case cases[] = {
        {"openai/gpt-5", AIProvider::openAI},           {"~openai/gpt-latest", AIProvider::openAI},
        {"Google/Gemini-2.5-Pro", AIProvider::gemini},  {"~google/gemini-flash", AIProvider::gemini},
        {"ANTHROPIC/claude-opus", AIProvider::claude},  {"~anthropic/claude", AIProvider::claude},
        {"meta-llama/llama-4", AIProvider::openRouter}, {"openai-community/gpt2", AIProvider::openRouter},
        {"googles/model", AIProvider::openRouter},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AIModelSelectionSections::providerOfOpenRouterModel(c.identifier), c.provider) << c.identifier;
    }

    // Every catalogue item carries the logo and search name of that rule, its value unchanged.
    const auto sections = AIModelSelectionSections::make(AIProvider::openRouter);
    // An assertion, not an expectation, because the lines below index both sections.
    ASSERT_EQ(sections.size(), 2U);
    EXPECT_EQ(sections[0].id, "latest");
    EXPECT_EQ(sections[0].title, "Latest");
    EXPECT_EQ(sections[1].id, "previous");
    EXPECT_EQ(sections[1].title, "Previous");
    EXPECT_EQ(sections[0].items.size(), OpenRouterModelCatalog::currentOptions().size());
    EXPECT_EQ(sections[1].items.size(), OpenRouterModelCatalog::previousOptions().size());
    for (const auto& section : sections) {
        for (const auto& item : section.items) {
            // The expected vendor comes from the function under test, so this loop only shows that
            // the items agree with the rule; the table above is what checks the rule itself.
            const AIProvider vendor = AIModelSelectionSections::providerOfOpenRouterModel(item.value);
            const std::string expectedAsset = vendor == AIProvider::gemini   ? "ProviderLogoGemini"
                                              : vendor == AIProvider::claude ? "ProviderLogoAnthropic"
                                              : vendor == AIProvider::openAI ? "ProviderLogoOpenAI"
                                                                             : "ProviderLogoOpenRouter";
            EXPECT_EQ(assetOf(item), expectedAsset) << item.value;
            ASSERT_EQ(item.searchTerms.size(), 2U);
            EXPECT_EQ(item.searchTerms[0], item.value);
        }
    }
}

TEST(AIModelSelectionSections, KeyConnectionsShowTheirCatalogueAndIgnoreTheAccount)
{
    // The account list is filled and its model is passed as the current choice, so a section that
    // took in either one would differ from the provider's own sections.
    const std::vector<ChatGPTModel> account{{"gpt-account", "Account model"}};
    struct Case {
        Option option;
        AIProvider provider;
        std::size_t latest;
        std::size_t previous;
        std::string searchName;
    };
    const Case cases[] = {
        {Option::openAIAPIKey, AIProvider::openAI, OpenAIModelCatalog::currentOptions().size(),
         OpenAIModelCatalog::previousOptions().size(), "OpenAI"},
        {Option::gemini, AIProvider::gemini, GeminiModelCatalog::currentOptions().size(),
         GeminiModelCatalog::previousOptions().size(), "Google Gemini"},
        {Option::claude, AIProvider::claude, ClaudeModelCatalog::currentOptions().size(),
         ClaudeModelCatalog::previousOptions().size(), "Claude"},
    };
    for (const Case& c : cases) {
        const auto sections = AIModelSelectionSections::make(c.option, "gpt-account", account);
        EXPECT_EQ(sections, AIModelSelectionSections::make(c.provider));
        ASSERT_EQ(sections.size(), 2U);
        EXPECT_EQ(sections[0].items.size(), c.latest);
        EXPECT_EQ(sections[1].items.size(), c.previous);
        // The search name is the last term, after the identifier; `front` needs a current
        // catalogue with at least one model.
        EXPECT_EQ(sections[0].items.front().searchTerms.back(), c.searchName);
    }
}

TEST(AIModelSelectionSections, TheAccountListAlwaysHoldsTheCurrentChoice)
{
    const std::vector<ChatGPTModel> account{{"gpt-5", "GPT-5"}, {"gpt-5-mini", "GPT-5 mini"}};
    // Flattens the first section into "value|title" strings, so one comparison covers identifiers,
    // titles and order.
    const auto values = [](const AIModelSelectionSections::Sections& sections) {
        std::vector<std::string> found;
        for (const auto& item : sections.at(0).items) {
            found.push_back(item.value + "|" + item.title);
        }
        return found;
    };

    const auto listed = AIModelSelectionSections::make(Option::chatGPT, "gpt-5-mini", account);
    ASSERT_EQ(listed.size(), 1U);
    EXPECT_EQ(listed[0].id, "available");
    EXPECT_EQ(listed[0].title, std::nullopt);
    EXPECT_EQ(values(listed), (std::vector<std::string>{"gpt-5|GPT-5", "gpt-5-mini|GPT-5 mini"}));

    // "gpt-old" is not in the account, so it is put in front of the two listed models, with its
    // identifier standing in for the title.
    EXPECT_EQ(values(AIModelSelectionSections::make(Option::chatGPT, "gpt-old", account)),
              (std::vector<std::string>{"gpt-old|gpt-old", "gpt-5|GPT-5", "gpt-5-mini|GPT-5 mini"}));
    // Without any account models the current choice is the whole list, and it still carries the
    // OpenAI logo and search name.
    const auto empty = AIModelSelectionSections::make(Option::chatGPT, "gpt-old", {});
    EXPECT_EQ(values(empty), (std::vector<std::string>{"gpt-old|gpt-old"}));
    EXPECT_EQ(assetOf(empty[0].items[0]), "ProviderLogoOpenAI");
    EXPECT_EQ(empty[0].items[0].searchTerms, (std::vector<std::string>{"gpt-old", "OpenAI"}));
}

} // namespace
