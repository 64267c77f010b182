#include "AIRuntimeKit/AIModelRequest.h"
#include "AIRuntimeKit/AIFinishReason.h"
#include "AIRuntimeKit/AIModelCapabilities.h"
#include "AIRuntimeKit/AIUsage.h"

#include <gtest/gtest.h>

#include <unordered_set>

using Role = AIMessage::Role;

TEST(AIMessageRole, IsMadeFromItsExactRawValueOnly)
{
    for (auto role : allCases<Role>()) {
        EXPECT_EQ(fromRawValue<Role>(rawValue(role)), role);
    }
    EXPECT_EQ(fromRawValue<Role>("assistant"), Role::assistant);
    EXPECT_EQ(rawValue(Role::tool), "tool");
    for (const char* other : {"Assistant", "", "bot", "user "}) {
        EXPECT_EQ(fromRawValue<Role>(other), std::nullopt) << other;
    }
}

TEST(AIMessage, TextMessageHoldsExactlyOneTextPartEvenWhenEmpty)
{
    EXPECT_EQ(AIMessage::text(Role::user, "").content, (std::vector{AIContentPart{AIContentPart::Text{""}}}));
}

TEST(AIModelRecords, EqualityComparesEveryFieldInOrder)
{
    const AIToolDefinition lookUp{"lookUp", "Looks up a word", R"({"type":"object"})", false};
    const AIToolDefinition translate{"translate", "Translates", "{}", true};
    const std::vector messages{AIMessage::text(Role::user, "Hi")};
    EXPECT_NE((AIModelRequest{messages, {}, {lookUp, translate}}), (AIModelRequest{messages, {}, {translate, lookUp}}));

    const AIMessage onePart = AIMessage::text(Role::user, "ab");
    const AIMessage twoParts{Role::user,
                             {AIContentPart{AIContentPart::Text{"a"}}, AIContentPart{AIContentPart::Text{"b"}}}};
    EXPECT_NE(onePart, twoParts);

    const AIJSONSchema schema{"answer", std::nullopt, R"({"type":"string"})", true};
    auto changed = [&](auto change) {
        auto copy = schema;
        change(copy);
        return AIResponseFormat{copy};
    };
    EXPECT_EQ(AIResponseFormat{schema}, AIResponseFormat{schema});
    EXPECT_NE(AIResponseFormat{schema}, changed([](auto& s) { s.name = "other"; }));
    EXPECT_NE(AIResponseFormat{schema}, changed([](auto& s) { s.description = ""; }));
    EXPECT_NE(AIResponseFormat{schema}, changed([](auto& s) { s.schema = "{}"; }));
    EXPECT_NE(AIResponseFormat{schema}, changed([](auto& s) { s.strict = false; }));
    EXPECT_NE(AIResponseFormat{schema}, AIResponseFormat{AIResponseFormat::Text{}});
    EXPECT_EQ(AIResponseFormat{AIResponseFormat::Text{}}, AIResponseFormat{});

    const std::vector<AIFinishReason> named{{AIFinishReason::Stop{}},
                                            {AIFinishReason::Length{}},
                                            {AIFinishReason::ToolCalls{}},
                                            {AIFinishReason::ContentFilter{}},
                                            {AIFinishReason::Cancelled{}}};
    for (const char* reason : {"stop", "length", "tool_calls", "content_filter", "cancelled", ""}) {
        for (const auto& namedReason : named) {
            EXPECT_NE(AIFinishReason{AIFinishReason::Other{reason}}, namedReason) << reason;
        }
    }
}

TEST(AIModelCapabilities, HoldsTheFiveFlagsAndKeepsUnknownBits)
{
    using Caps = AIModelCapabilities;
    EXPECT_EQ((Caps{Caps::textStreaming, Caps::imageInput}.rawValue()), 3u);
    const std::vector all{Caps::textStreaming, Caps::imageInput, Caps::conversationHistory, Caps::structuredOutput,
                          Caps::toolCalling};
    const std::vector<std::uint64_t> bits{1, 2, 4, 8, 16};
    for (std::size_t index = 0; index < all.size(); ++index) {
        EXPECT_EQ(all[index].rawValue(), bits[index]);
        EXPECT_TRUE(Caps(31).contains(all[index]));
        EXPECT_FALSE(Caps(32).contains(all[index]));
    }
    EXPECT_EQ(Caps(32).rawValue(), 32u) << "an unknown bit stays in the raw value";
}

TEST(AIModelCapabilities, SupportsTheSetOperations)
{
    using Caps = AIModelCapabilities;
    const Caps text = Caps::textStreaming;
    const Caps textAndImage{Caps::textStreaming, Caps::imageInput};

    EXPECT_EQ(text | Caps::imageInput, textAndImage);
    EXPECT_EQ(textAndImage & Caps(6), Caps::imageInput);
    EXPECT_EQ(textAndImage - Caps::textStreaming, Caps::imageInput);
    EXPECT_TRUE(text.isSubset(textAndImage));
    EXPECT_FALSE(textAndImage.isSubset(text));
    EXPECT_TRUE(textAndImage.isSuperset(text));
    EXPECT_TRUE(textAndImage.contains(textAndImage));
    EXPECT_FALSE(text.contains(textAndImage));
    EXPECT_TRUE(Caps().isEmpty());

    auto changing = text;
    changing.insert(Caps::toolCalling);
    EXPECT_EQ(changing.rawValue(), 17u);
    changing.remove(Caps::textStreaming);
    EXPECT_EQ(changing, Caps::toolCalling);

    const std::unordered_set<Caps> set{text, Caps(1), textAndImage};
    EXPECT_EQ(set.size(), 2u);
}

TEST(AIUsage, TotalIsTheSumOfInputAndOutput)
{
    EXPECT_EQ((AIUsage{10, 5}.totalTokens()), 15);
}
