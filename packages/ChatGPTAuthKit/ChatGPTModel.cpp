/*
 * Holds the built-in model list, created on the first call and then shared by reference as a
 * constant. Priorities rise from 0 to 10 in list order, so the list already has the lowest-first
 * order that ChatGPTModelCatalogue gives a decoded one.
 */
#include "ChatGPTAuthKit/ChatGPTModel.h"

const std::vector<ChatGPTModel>& ChatGPTModel::fallbackModels()
{
    static const std::vector<ChatGPTModel> models{
        {"gpt-5.6-sol", "GPT-5.6 Sol", "visible", 0},
        {"gpt-5.6-sol-pro", "GPT-5.6 Sol Pro", "visible", 1},
        {"gpt-5.6-terra", "GPT-5.6 Terra", "visible", 2},
        {"gpt-5.6-terra-pro", "GPT-5.6 Terra Pro", "visible", 3},
        {"gpt-5.6-luna", "GPT-5.6 Luna", "visible", 4},
        {"gpt-5.6-luna-pro", "GPT-5.6 Luna Pro", "visible", 5},
        {"gpt-5.5", "GPT-5.5", "visible", 6},
        {"gpt-5.4-mini", "GPT-5.4 Mini", "visible", 7},
        {"gpt-5.4", "GPT-5.4", "visible", 8},
        {"gpt-5.3-codex", "GPT-5.3 Codex", "visible", 9},
        {"gpt-5.3-codex-spark", "GPT-5.3 Codex Spark", "visible", 10},
    };
    return models;
}
