#pragma once

#include "ChatGPTAuthKit/ChatGPTModelsClient.h"

#include <gtest/gtest.h>

// A model catalogue client for tests that must never load the account's models.
class UnusedModelsClient final : public ChatGPTModelsClient {
public:
    QCoro::Task<std::vector<ChatGPTModel>> fetchModels(std::string, std::string, CancellationToken) override
    {
        ADD_FAILURE() << "unexpected model fetch";
        co_return std::vector<ChatGPTModel>{};
    }
};
