/*
 * Checks the model value type and the built-in list of models. Equality has to notice a change in
 * any one field, while the id is the slug alone. The built-in list must be sorted, free of
 * duplicate slugs and headed by the default model that the endpoints header names.
 */
#include "ChatGPTAuthKit/ChatGPTModel.h"
#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

TEST(ChatGPTModel, ComparesEveryFieldAndIsIdentifiedBySlug)
{
    const ChatGPTModel model{.slug = "gpt-5.5", .displayName = "GPT-5.5", .visibility = "visible", .priority = 6};
    EXPECT_EQ(model.id(), "gpt-5.5");
    EXPECT_EQ(model, (ChatGPTModel{"gpt-5.5", "GPT-5.5", "visible", 6}));
    // Each entry differs from the model in one field only, so a field left out of the comparison
    // makes its entry fail.
    const ChatGPTModel changed[] = {
        {"gpt-5.4", "GPT-5.5", "visible", 6}, {"gpt-5.5", "GPT 5.5", "visible", 6},
        {"gpt-5.5", "GPT-5.5", "Visible", 6}, {"gpt-5.5", "GPT-5.5", "", 6},
        {"gpt-5.5", "GPT-5.5", "visible", 7},
    };
    for (const ChatGPTModel& other : changed) {
        EXPECT_NE(other, model) << other.slug << " " << other.displayName << " " << other.visibility;
    }
}

TEST(ChatGPTModel, FallbackListIsOrderedByPriorityAndHoldsTheDefault)
{
    const auto& models = ChatGPTModel::fallbackModels();
    // An assertion that stops the test, because front() and back() below need a list that is not
    // empty.
    ASSERT_EQ(models.size(), 11u);
    std::set<std::string> slugs;
    for (std::size_t index = 0; index < models.size(); ++index) {
        // Priorities equal positions, 0 to 10 without gaps, so inserting a model means renumbering
        // those after it.
        EXPECT_EQ(models[index].priority, static_cast<std::int64_t>(index));
        EXPECT_EQ(models[index].visibility, "visible");
        EXPECT_TRUE(slugs.insert(models[index].slug).second) << models[index].slug;
    }
    EXPECT_EQ(models.front().slug, ChatGPTOAuthEndpoints::defaultModel);
    EXPECT_EQ(models.front().displayName, "GPT-5.6 Sol");
    EXPECT_EQ(models.back(), (ChatGPTModel{"gpt-5.3-codex-spark", "GPT-5.3 Codex Spark", "visible", 10}));
}
