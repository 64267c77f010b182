#include "AIRuntimeKit/AIModelRequest.h"
#include "AIRuntimeKit/AIProviderError.h"

#include <gtest/gtest.h>

namespace {

using Role = AIMessage::Role;
using Caps = AIModelCapabilities;

AIContentPart text(std::string value)
{
    return {AIContentPart::Text{std::move(value)}};
}

AIContentPart image(std::string url)
{
    return {AIImageContent{std::move(url)}};
}

AIMessage message(Role role, std::vector<AIContentPart> parts)
{
    return {role, std::move(parts)};
}

AIModelRequest request(std::vector<AIMessage> messages, AIResponseFormat format = {},
                       std::vector<AIToolDefinition> tools = {})
{
    return {std::move(messages), std::move(format), std::move(tools)};
}

AIModelDescriptor model(AIModelCapabilities capabilities)
{
    return {"Acme AI", "acme", "acme-1", capabilities};
}

const Caps everything(31);
const AIResponseFormat jsonSchema{AIJSONSchema{"answer", std::nullopt, "{}", true}};
const AIToolDefinition tool{"lookUp", "Looks up a word", "{}", false};
const std::string pixel = "data:image/png;base64,iVBORw0KGgo=";

} // namespace

TEST(ValidatedSingleTurnPrompt, FlattensSystemTextsAndTheUserMessage)
{
    struct Case {
        const char* name;
        AIModelRequest request;
        ValidatedSingleTurnPrompt expected;
    };
    const std::vector<Case> cases = {
        {"two system messages",
         request({AIMessage::text(Role::system, "S1"), AIMessage::text(Role::system, "S2"),
                  AIMessage::text(Role::user, "Q")}),
         {"S1\n\nS2", "Q", std::nullopt}},
        {"several system parts, kept as they stand",
         request({message(Role::system, {text(" a "), text("")}), message(Role::system, {text("b\n")}),
                  AIMessage::text(Role::user, "Q")}),
         {" a \n\n\n\nb\n", "Q", std::nullopt}},
        {"a lone user message", request({AIMessage::text(Role::user, "Q")}), {std::nullopt, "Q", std::nullopt}},
        {"a system message without parts",
         request({message(Role::system, {}), AIMessage::text(Role::user, "Q")}),
         {std::nullopt, "Q", std::nullopt}},
        {"a system message with one empty text",
         request({AIMessage::text(Role::system, ""), AIMessage::text(Role::user, "Q")}),
         {"", "Q", std::nullopt}},
        {"text, image, text",
         request({message(Role::user, {text("a"), image(pixel), text("b")})}),
         {std::nullopt, "a\nb", pixel}},
        {"only an image", request({message(Role::user, {image(pixel)})}), {std::nullopt, "", pixel}},
        {"one empty user text", request({AIMessage::text(Role::user, "")}), {std::nullopt, "", std::nullopt}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.request.validatedSingleTurnPrompt(model(everything - Caps::conversationHistory)),
                  testCase.expected);
    }
}

TEST(ValidatedSingleTurnPrompt, ReportsAMissingCapabilityBeforeAnyFaultOfShape)
{
    const auto history = request(
        {AIMessage::text(Role::system, "S"), AIMessage::text(Role::user, "Q"), AIMessage::text(Role::assistant, "A")});
    const auto twoUsers = request({AIMessage::text(Role::user, "Q1"), AIMessage::text(Role::user, "Q2")});
    const auto toolMessage = request({AIMessage::text(Role::user, "Q"), message(Role::tool, {})});
    const auto imageInSystem = request({message(Role::system, {image(pixel)}), AIMessage::text(Role::user, "Q")});
    const auto twoImages = request({message(Role::user, {image(pixel), image(pixel)})});
    const auto invalid = [](const char* sentence) { return AIProviderError::invalidRequest(sentence); };
    const auto lacking = [](const char* capability) {
        return AIProviderError::unsupportedCapability("Acme AI", capability);
    };

    struct Case {
        const char* name;
        AIModelRequest request;
        AIModelCapabilities capabilities;
        AIProviderError expected;
    };
    const std::vector<Case> cases = {
        {"history, model without it", history, everything - Caps::conversationHistory, lacking("conversation history")},
        {"history, model with it", history, everything,
         invalid("Conversation history cannot be flattened into a single-turn prompt.")},
        {"two user messages, model without history", twoUsers, Caps::textStreaming, lacking("conversation history")},
        {"two user messages, model with history", twoUsers, everything,
         invalid("Conversation history cannot be flattened into a single-turn prompt.")},
        {"a tool message", toolMessage, everything,
         invalid("Conversation history cannot be flattened into a single-turn prompt.")},
        {"user, then system", request({AIMessage::text(Role::user, "Q"), AIMessage::text(Role::system, "S")}),
         everything,
         invalid("A single-turn request must contain optional system instructions followed by one user message.")},
        {"no messages", request({}), everything,
         invalid("A single-turn request must contain optional system instructions followed by one user message.")},
        {"only system messages", request({AIMessage::text(Role::system, "S")}), everything,
         invalid("A single-turn request must contain optional system instructions followed by one user message.")},
        {"structured output, model without it", request({AIMessage::text(Role::user, "Q")}, jsonSchema),
         Caps::textStreaming, lacking("structured output")},
        {"structured output, model with it", request({AIMessage::text(Role::user, "Q")}, jsonSchema), everything,
         invalid("Structured output cannot be flattened into a single-turn text prompt.")},
        {"a tool, model without tool calling", request({AIMessage::text(Role::user, "Q")}, {}, {tool}),
         Caps::textStreaming, lacking("tool calling")},
        {"a tool, model with tool calling", request({AIMessage::text(Role::user, "Q")}, {}, {tool}), everything,
         invalid("Tool definitions cannot be flattened into a single-turn text prompt.")},
        {"an image in a system message, model without image input", imageInSystem, Caps::textStreaming,
         lacking("image input")},
        {"an image in a system message, model with image input", imageInSystem, everything,
         invalid("System messages may contain text only.")},
        {"a tool call in a system message",
         request({message(Role::system, {AIContentPart{AIToolCall{"1", "lookUp", "{}"}}}),
                  AIMessage::text(Role::user, "Q")}),
         everything, invalid("System messages may contain text only.")},
        {"two images, model with image input", twoImages, everything,
         invalid("Single-turn providers accept at most one image.")},
        {"two images, model without image input", twoImages, Caps::textStreaming, lacking("image input")},
        {"a tool result first in the user message",
         request({message(Role::user, {AIContentPart{AIToolResult{"1", "done", false}}, text("Q")})}), everything,
         invalid("User messages cannot contain tool calls or tool results.")},
        {"a tool call after an image",
         request({message(Role::user, {image(pixel), AIContentPart{AIToolCall{"1", "lookUp", "{}"}}, image(pixel)})}),
         everything, invalid("User messages cannot contain tool calls or tool results.")},
        {"a user message without parts", request({message(Role::user, {})}), everything,
         invalid("The user message must contain text or an image.")},
        {"an image and tools, model with neither", request({message(Role::user, {image(pixel)})}, {}, {tool}),
         Caps::textStreaming, lacking("image input")},
        {"every capability missing at once",
         request({message(Role::user, {image(pixel)}), AIMessage::text(Role::assistant, "A")}, jsonSchema, {tool}),
         Caps(32), lacking("image input")},
        {"structured output and tools, model with both",
         request({AIMessage::text(Role::user, "Q")}, jsonSchema, {tool}), everything,
         invalid("Structured output cannot be flattened into a single-turn text prompt.")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        try {
            testCase.request.validatedSingleTurnPrompt(model(testCase.capabilities));
            ADD_FAILURE() << "expected " << testCase.expected.description();
        } catch (const AIProviderError& error) {
            EXPECT_EQ(error, testCase.expected) << error.description();
        }
    }
}
