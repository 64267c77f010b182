/*
 * Checks the equality rules of two ChatGPT sign-in records. A connection state compares by case
 * and payload, and a missing detail is not the same as an empty one. A login success also carries
 * an id, so two sign-ins with equal details still differ.
 */
#include "Domain/ChatGPTConnectionState.h"
#include "Domain/ChatGPTLoginSuccess.h"

#include <gtest/gtest.h>

#include <unordered_map>
#include <vector>

TEST(ChatGPTConnectionState, StatesDifferByCaseAndEveryPayload)
{
    using S = ChatGPTConnectionState;
    const std::vector<S> distinct = {
        S{S::Connected{}},
        S{S::Connected{.email = "a@example.com"}},
        S{S::Connected{.email = "a@example.com", .planType = "plus"}},
        S{S::Connected{.planType = "plus"}},
        S{S::Connected{.email = "", .planType = ""}},
        S{S::Failed{"Sign-in failed."}},
        S{S::Failed{""}},
        S{S::Disconnected{}},
        S{S::Connecting{}},
    };
    // Each state may equal only itself: nine states make 81 comparisons, nine of them equal.
    // Running both loops in full also tests a pair in either order.
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        for (std::size_t j = 0; j < distinct.size(); ++j) {
            EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " vs " << j;
        }
    }
    EXPECT_EQ(S{}, S{S::Disconnected{}});
    EXPECT_EQ((S{S::Connected{.email = "a@example.com"}}), (S{S::Connected{.email = "a@example.com"}}));
}

TEST(ChatGPTLoginSuccess, EverySignInIsTold)
{
    const ChatGPTLoginSuccess first{
        .id = Uuid::random(), .source = ChatGPTLoginSource::onboarding, .email = "a@example.com", .planType = "pro"};
    ChatGPTLoginSuccess again = first;
    EXPECT_EQ(again, first);
    again.id = Uuid::random();
    EXPECT_NE(again, first);

    ChatGPTLoginSuccess fromSettings = first;
    fromSettings.source = ChatGPTLoginSource::settings;
    EXPECT_NE(fromSettings, first);
    ChatGPTLoginSuccess withoutPlan = first;
    withoutPlan.planType.reset();
    EXPECT_NE(withoutPlan, first);

    // The source works as a hash key, so a handler can be looked up by where the sign-in began.
    std::unordered_map<ChatGPTLoginSource, int> handled{{ChatGPTLoginSource::onboarding, 1},
                                                        {ChatGPTLoginSource::settings, 2}};
    EXPECT_EQ(handled.at(first.source), 1);
}
