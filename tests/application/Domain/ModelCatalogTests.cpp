/*
 * Checks the built-in model lists of four AI services and the endpoint settings of two of them. A
 * catalogue gives current options, previous options and a list joining both; expectWellFormed()
 * puts all four through the same checks. find() looks up an id exactly as written, which later
 * tests use to reach single entries. Counts and some ids are pinned, so a change to a catalogue
 * may need a matching change here.
 */
#include "Domain/ClaudeModelCatalog.h"
#include "Domain/GeminiModelCatalog.h"
#include "Domain/OpenAIAPIConfiguration.h"
#include "Domain/OpenAIModelCatalog.h"
#include "Domain/OpenRouterAPIConfiguration.h"
#include "Domain/OpenRouterModelCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

template <typename Catalog>
void expectWellFormed(std::size_t currentCount, std::size_t totalCount, std::string_view firstID)
{
    const auto& current = Catalog::currentOptions();
    const auto& previous = Catalog::previousOptions();
    const auto& options = Catalog::options();
    EXPECT_EQ(current.size(), currentCount);
    // The sizes must hold before going on, because std::equal with three iterators does not check
    // the length of the third range. A failed assertion leaves only this helper, so the calling
    // test carries on with its next catalogue.
    ASSERT_EQ(options.size(), totalCount);
    ASSERT_EQ(options.size(), current.size() + previous.size());
    EXPECT_TRUE(std::equal(current.begin(), current.end(), options.begin()));
    // The previous options start right after the current ones: with 3 current of 15 in all, the
    // other 12 are compared from offset 3.
    EXPECT_TRUE(std::equal(previous.begin(), previous.end(), options.begin() + current.size()));
    EXPECT_EQ(options.front().id, firstID);

    std::set<std::string> ids;
    for (const auto& option : options) {
        EXPECT_TRUE(ids.insert(option.id).second) << "twice: " << option.id;
        EXPECT_FALSE(option.displayName.empty()) << option.id;
    }
}

// Returns a pointer into the given vector, or null when the id is absent. It holds only as long as
// that vector lives and is not changed.
template <typename Option>
const Option* find(const std::vector<Option>& options, std::string_view id)
{
    const auto found = std::ranges::find(options, id, &Option::id);
    return found == options.end() ? nullptr : &*found;
}

} // namespace

TEST(ModelCatalogs, HoldTheirEntriesCurrentFirstWithoutDuplicates)
{
    {
        // The trace lasts until its block closes, so the braces keep a service's name off the
        // failures of the next one.
        SCOPED_TRACE("OpenAI");
        expectWellFormed<OpenAIModelCatalog>(3, 15, "gpt-5.6-luna");
    }
    {
        SCOPED_TRACE("Gemini");
        expectWellFormed<GeminiModelCatalog>(3, 6, "gemini-3.1-flash-lite");
    }
    {
        SCOPED_TRACE("Claude");
        expectWellFormed<ClaudeModelCatalog>(4, 9, "claude-haiku-4-5");
    }
    {
        SCOPED_TRACE("OpenRouter");
        expectWellFormed<OpenRouterModelCatalog>(9, 15, "openrouter/free");
    }
    EXPECT_EQ(OpenAIModelCatalog::previousOptions().back(), (OpenAIModelOption{"gpt-4o-mini", "GPT-4o Mini"}));
    EXPECT_EQ(GeminiModelCatalog::currentOptions()[1].id, "gemini-3.5-flash");
    EXPECT_EQ(ClaudeModelCatalog::previousOptions().back().id, "claude-opus-4-5");
    EXPECT_EQ(OpenRouterModelCatalog::previousOptions().back().id, "anthropic/claude-sonnet-4.6");
}

TEST(ModelCatalogs, DisplayNamesKeepTheirMiddleDots)
{
    const auto* preview = find(GeminiModelCatalog::options(), "gemini-3.1-pro-preview");
    ASSERT_NE(preview, nullptr);
    // The middle dot is written as its UTF-8 bytes C2 B7. The space after it also ends the hex
    // escape, which would otherwise swallow a following hex digit.
    EXPECT_EQ(preview->displayName, "Gemini 3.1 Pro \xC2\xB7 Preview");
    const auto* free = find(OpenRouterModelCatalog::options(), "openai/gpt-oss-20b:free");
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->displayName, "OpenAI GPT-OSS 20B \xC2\xB7 Free");
}

TEST(ModelCatalogs, IdentifiersAreComparedExactly)
{
    // The two catalogues spell one model differently: "claude-haiku-4-5" here,
    // "anthropic/claude-haiku-4.5" in OpenRouter's. Swapping hyphen and dot finds nothing in
    // either.
    EXPECT_EQ(find(ClaudeModelCatalog::options(), "claude-haiku-4.5"), nullptr);
    EXPECT_EQ(find(ClaudeModelCatalog::options(), "Claude-Haiku-4-5"), nullptr);
    const auto* haiku = find(OpenRouterModelCatalog::options(), "anthropic/claude-haiku-4.5");
    ASSERT_NE(haiku, nullptr);
    EXPECT_EQ(haiku->displayName, "Anthropic Claude Haiku 4.5");
    EXPECT_EQ(find(OpenRouterModelCatalog::options(), "anthropic/claude-haiku-4-5"), nullptr);
}

TEST(ModelCatalogs, OptionsCompareBothFieldsAndShareTheirIdentity)
{
    const ClaudeModelOption a{"claude-sonnet-5", "Claude Sonnet 5"};
    const ClaudeModelOption renamed{"claude-sonnet-5", "Sonnet"};
    EXPECT_NE(a, renamed);
    EXPECT_EQ(a.id, renamed.id);
    EXPECT_EQ(a, (ClaudeModelOption{"claude-sonnet-5", "Claude Sonnet 5"}));
    // Three values go in and two stay: the second a is a duplicate, while renamed shares its id
    // but is not equal to it.
    std::unordered_set<ClaudeModelOption> set{a, renamed, a};
    EXPECT_EQ(set.size(), 2u);
}

TEST(APIConfigurations, EndpointsAndHeaders)
{
    const QUrl openAI = OpenAIAPIConfiguration::chatCompletionsURL();
    EXPECT_TRUE(openAI.isValid());
    EXPECT_EQ(openAI.scheme(), "https");
    EXPECT_EQ(openAI.path(), "/v1/chat/completions");
    // The host need only be present; its value is not pinned, unlike the scheme and path.
    EXPECT_FALSE(openAI.host().isEmpty());

    const QUrl openRouter = OpenRouterAPIConfiguration::chatCompletionsURL();
    EXPECT_TRUE(openRouter.isValid());
    EXPECT_EQ(openRouter.scheme(), "https");
    EXPECT_EQ(openRouter.path(), "/api/v1/chat/completions");
    EXPECT_FALSE(openRouter.host().isEmpty());

    // Comparing the whole map means that an extra header fails as well as a missing one.
    EXPECT_EQ(OpenRouterAPIConfiguration::additionalHeaders(),
              (std::map<std::string, std::string>{{"X-OpenRouter-Title", "Orvane"}}));
}
