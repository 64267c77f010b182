// The built-in model catalogues of the API-key connections.
#include "Domain/ClaudeModelCatalog.h"
#include "Domain/GeminiModelCatalog.h"
#include "Domain/OpenAIModelCatalog.h"
#include "Domain/OpenRouterModelCatalog.h"

namespace {

template <typename Option>
std::vector<Option> joined(const std::vector<Option>& current, const std::vector<Option>& previous)
{
    std::vector<Option> all = current;
    all.insert(all.end(), previous.begin(), previous.end());
    return all;
}

} // namespace

const std::vector<OpenAIModelOption>& OpenAIModelCatalog::currentOptions()
{
    static const std::vector<OpenAIModelOption> options{
        {"gpt-5.6-luna", "GPT-5.6 Luna"},
        {"gpt-5.6-terra", "GPT-5.6 Terra"},
        {"gpt-5.6-sol", "GPT-5.6 Sol"},
    };
    return options;
}

const std::vector<OpenAIModelOption>& OpenAIModelCatalog::previousOptions()
{
    static const std::vector<OpenAIModelOption> options{
        {"gpt-5.5", "GPT-5.5"},           {"gpt-5.4-nano", "GPT-5.4 Nano"}, {"gpt-5.4-mini", "GPT-5.4 Mini"},
        {"gpt-5.4", "GPT-5.4"},           {"gpt-5.2", "GPT-5.2"},           {"gpt-5.1", "GPT-5.1"},
        {"gpt-5-nano", "GPT-5 Nano"},     {"gpt-5-mini", "GPT-5 Mini"},     {"gpt-5", "GPT-5"},
        {"gpt-4.1-mini", "GPT-4.1 Mini"}, {"gpt-4.1", "GPT-4.1"},           {"gpt-4o-mini", "GPT-4o Mini"},
    };
    return options;
}

const std::vector<OpenAIModelOption>& OpenAIModelCatalog::options()
{
    static const std::vector<OpenAIModelOption> options = joined(currentOptions(), previousOptions());
    return options;
}

const std::vector<GeminiModelOption>& GeminiModelCatalog::currentOptions()
{
    static const std::vector<GeminiModelOption> options{
        {"gemini-3.1-flash-lite", "Gemini 3.1 Flash-Lite"},
        {"gemini-3.5-flash", "Gemini 3.5 Flash"},
        {"gemini-3.1-pro-preview", "Gemini 3.1 Pro \u00B7 Preview"},
    };
    return options;
}

const std::vector<GeminiModelOption>& GeminiModelCatalog::previousOptions()
{
    static const std::vector<GeminiModelOption> options{
        {"gemini-2.5-flash-lite", "Gemini 2.5 Flash-Lite"},
        {"gemini-2.5-flash", "Gemini 2.5 Flash"},
        {"gemini-2.5-pro", "Gemini 2.5 Pro"},
    };
    return options;
}

const std::vector<GeminiModelOption>& GeminiModelCatalog::options()
{
    static const std::vector<GeminiModelOption> options = joined(currentOptions(), previousOptions());
    return options;
}

const std::vector<ClaudeModelOption>& ClaudeModelCatalog::currentOptions()
{
    static const std::vector<ClaudeModelOption> options{
        {"claude-haiku-4-5", "Claude Haiku 4.5"},
        {"claude-sonnet-5", "Claude Sonnet 5"},
        {"claude-opus-4-8", "Claude Opus 4.8"},
        {"claude-fable-5", "Claude Fable 5"},
    };
    return options;
}

const std::vector<ClaudeModelOption>& ClaudeModelCatalog::previousOptions()
{
    static const std::vector<ClaudeModelOption> options{
        {"claude-sonnet-4-6", "Claude Sonnet 4.6"}, {"claude-sonnet-4-5", "Claude Sonnet 4.5"},
        {"claude-opus-4-7", "Claude Opus 4.7"},     {"claude-opus-4-6", "Claude Opus 4.6"},
        {"claude-opus-4-5", "Claude Opus 4.5"},
    };
    return options;
}

const std::vector<ClaudeModelOption>& ClaudeModelCatalog::options()
{
    static const std::vector<ClaudeModelOption> options = joined(currentOptions(), previousOptions());
    return options;
}

const std::vector<OpenRouterModelOption>& OpenRouterModelCatalog::currentOptions()
{
    static const std::vector<OpenRouterModelOption> options{
        {"openrouter/free", "Free Models Router"},
        {"openai/gpt-5.4-mini", "OpenAI GPT-5.4 Mini"},
        {"google/gemini-3.5-flash", "Google Gemini 3.5 Flash"},
        {"anthropic/claude-haiku-4.5", "Anthropic Claude Haiku 4.5"},
        {"openai/gpt-5.6-sol", "OpenAI GPT-5.6 Sol"},
        {"google/gemini-3.1-pro-preview", "Google Gemini 3.1 Pro Preview"},
        {"anthropic/claude-sonnet-5", "Anthropic Claude Sonnet 5"},
        {"anthropic/claude-opus-4.8", "Anthropic Claude Opus 4.8"},
        {"openai/gpt-oss-20b:free", "OpenAI GPT-OSS 20B \u00B7 Free"},
    };
    return options;
}

const std::vector<OpenRouterModelOption>& OpenRouterModelCatalog::previousOptions()
{
    static const std::vector<OpenRouterModelOption> options{
        {"openai/gpt-4o-mini", "OpenAI GPT-4o Mini"},
        {"openai/gpt-5.5", "OpenAI GPT-5.5"},
        {"google/gemini-2.5-flash", "Google Gemini 2.5 Flash"},
        {"google/gemini-2.5-pro", "Google Gemini 2.5 Pro"},
        {"anthropic/claude-3-haiku", "Anthropic Claude 3 Haiku"},
        {"anthropic/claude-sonnet-4.6", "Anthropic Claude Sonnet 4.6"},
    };
    return options;
}

const std::vector<OpenRouterModelOption>& OpenRouterModelCatalog::options()
{
    static const std::vector<OpenRouterModelOption> options = joined(currentOptions(), previousOptions());
    return options;
}
