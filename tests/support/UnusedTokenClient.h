#pragma once

#include "ChatGPTAuthKit/ChatGPTTokenClient.h"

#include <gtest/gtest.h>

// A token client for tests that must never reach the identity provider.
class UnusedTokenClient final : public ChatGPTTokenClient {
public:
    QCoro::Task<ChatGPTTokenResponse> exchange(std::string, std::string, std::string, CancellationToken) override
    {
        ADD_FAILURE() << "unexpected code exchange";
        co_return ChatGPTTokenResponse{};
    }
    QCoro::Task<ChatGPTTokenRefreshResponse> refresh(std::string, CancellationToken) override
    {
        ADD_FAILURE() << "unexpected refresh";
        co_return ChatGPTTokenRefreshResponse{};
    }
};
