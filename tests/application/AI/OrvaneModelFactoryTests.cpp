/*
 * Plants a padded API key for four providers in a fake keychain, then asks the factory of
 * AIConnectionFixture for models and compares what comes back or what is thrown. Connection
 * metadata and a purpose go in; the concrete class and the descriptor show which provider, model
 * name and capabilities were chosen. The refusal tests make the keychain fail, so the type of the
 * error tells whether a key was read first. The last tests follow the key onwards, into the
 * provider clients and into the resolved routes. All of the asynchronous calls are driven to their
 * end by runTask.
 */
#include "AIConnectionFixture.h"
#include "AITranscripts.h"
#include "RunTask.h"

#include "AI/OpenAICompatibleRouteResolver.h"
#include "AIRuntimeKit/AIProviderError.h"
#include "ChatGPTSubscriptionModel/ChatGPTSubscriptionAIModel.h"
#include "ClaudeModel/ClaudeAIModel.h"
#include "Domain/GeminiModelCatalog.h"
#include "Domain/OpenAIModelCatalog.h"
#include "GeminiModel/GeminiAIModel.h"
#include "OpenAICompatibleModel/OpenAICompatibleAIModel.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using Purpose = OrvaneModelPurpose;
using std::nullopt;

// The Gemini and Claude rows expect text streaming alone, which agrees with their refusal of image
// preparation further down. The OpenRouter, OpenAI and ChatGPT rows expect image input as well.
const AIModelCapabilities text{AIModelCapabilities::textStreaming};
const AIModelCapabilities textAndImages{AIModelCapabilities::textStreaming, AIModelCapabilities::imageInput};

class OrvaneModelFactoryTest : public testing::Test {
protected:
    OrvaneModelFactoryTest()
    {
        // Each key is stored with a space and a tab in front and a newline behind, such as "
        // \topenAI-key\n". An expectation of "openAI-key" can therefore hold only if the code that
        // reads the key trims both ends.
        for (const char* provider : {"openRouter", "openAI", "gemini", "claude"}) {
            ai_.keychain.plantItem(provider, std::string(" \t") + provider + "-key\n");
        }
    }

    AIConnectionFixture ai_;
};

// One row of the table: the metadata and purpose passed to the factory, and the class and
// descriptor expected in return. The type is held by reference because std::type_info cannot be
// copied; the object that typeid refers to lives until the program ends, so the reference stays
// valid.
struct ModelCase {
    const char* name;
    OrvaneGenerationMetadata metadata;
    Purpose purpose;
    const std::type_info& type;
    AIModelDescriptor descriptor;
};

} // namespace

TEST_F(OrvaneModelFactoryTest, BuildsTheModelOfEachConnection)
{
    // The model names come from the catalogs, so the rows keep working when the lists change. Both
    // lists must hold at least one entry, since back() and front() are undefined on an empty
    // container.
    const std::string previousOpenAIModel = OpenAIModelCatalog::previousOptions().back().id;
    const std::string listedGeminiModel = GeminiModelCatalog::options().front().id;
    // The rows differ in how a stored model name is treated. OpenRouter and ChatGPT pass an
    // unlisted name on, while OpenAI with a key, Gemini and Claude put their default in its place.
    // "GPT-5.5" becomes "gpt-5.6-luna", for example. A missing name gives a default in the rows
    // that leave it out. Outside OpenAI the auth method has no effect, so some rows carry
    // "chatGPTOAuth" there on purpose.
    const ModelCase cases[] = {
        {"OpenRouter sends the stored model unchecked",
         connectionMetadata("openRouter", "chatGPTOAuth", "any/model"),
         Purpose::generation,
         typeid(OpenAICompatibleAIModel),
         {"OpenRouter", "openRouter", "any/model", textAndImages}},
        {"OpenRouter without a model",
         connectionMetadata("openRouter", "apiKey", nullopt),
         Purpose::generation,
         typeid(OpenAICompatibleAIModel),
         {"OpenRouter", "openRouter", "openrouter/free", textAndImages}},
        {"OpenRouter images always use the free model",
         connectionMetadata("openRouter", "apiKey", "any/model"),
         Purpose::imagePreparation,
         typeid(OpenAICompatibleAIModel),
         {"OpenRouter", "openRouter", "openrouter/free", textAndImages}},
        {"OpenAI with a previous model",
         connectionMetadata("openAI", "apiKey", previousOpenAIModel),
         Purpose::imagePreparation,
         typeid(OpenAICompatibleAIModel),
         {"OpenAI", "openAI", previousOpenAIModel, textAndImages}},
        {"OpenAI with an unknown model",
         connectionMetadata("openAI", "apiKey", "GPT-5.5"),
         Purpose::generation,
         typeid(OpenAICompatibleAIModel),
         {"OpenAI", "openAI", "gpt-5.6-luna", textAndImages}},
        {"ChatGPT sends an unknown model unchanged",
         connectionMetadata("openAI", "chatGPTOAuth", "unlisted"),
         Purpose::imagePreparation,
         typeid(ChatGPTSubscriptionAIModel),
         {"ChatGPT", "openAI", "unlisted", textAndImages}},
        {"ChatGPT sends even an empty model",
         connectionMetadata("openAI", "chatGPTOAuth", ""),
         Purpose::generation,
         typeid(ChatGPTSubscriptionAIModel),
         {"ChatGPT", "openAI", "", textAndImages}},
        {"ChatGPT without a model",
         connectionMetadata("openAI", "chatGPTOAuth", nullopt),
         Purpose::generation,
         typeid(ChatGPTSubscriptionAIModel),
         {"ChatGPT", "openAI", "gpt-5.6-sol", textAndImages}},
        {"Gemini with a listed model",
         connectionMetadata("gemini", "chatGPTOAuth", listedGeminiModel),
         Purpose::generation,
         typeid(GeminiAIModel),
         {"Google Gemini", "gemini", listedGeminiModel, text}},
        {"Gemini with an unknown model",
         connectionMetadata("gemini", nullopt, "gemini-0"),
         Purpose::generation,
         typeid(GeminiAIModel),
         {"Google Gemini", "gemini", "gemini-3.5-flash", text}},
        {"Claude without a model",
         connectionMetadata("claude", "chatGPTOAuth", nullopt),
         Purpose::generation,
         typeid(ClaudeAIModel),
         {"Claude", "claude", "claude-haiku-4-5", text}},
        {"Claude with an unknown model",
         connectionMetadata("claude", "apiKey", "claude-0"),
         Purpose::generation,
         typeid(ClaudeAIModel),
         {"Claude", "claude", "claude-haiku-4-5", text}},
    };
    for (const auto& model : cases) {
        SCOPED_TRACE(model.name);
        const auto built = runTask(ai_.factory.makeModel(model.metadata, model.purpose));
        // Stops the test on a null model, because the next line dereferences it.
        ASSERT_TRUE(built);
        // Applied to a reference to a polymorphic object, typeid yields the dynamic type. The
        // comparison is thus with the concrete class and not with AIModel.
        const AIModel& object = *built;
        EXPECT_EQ(typeid(object), model.type);
        EXPECT_EQ(built->descriptor(), model.descriptor);
    }
}

namespace {

// One row for a request the factory must turn down, with the exact error value expected. Comparing
// values checks the provider name and the capability wording too, not just the kind of error.
struct RefusalCase {
    const char* name;
    OrvaneGenerationMetadata metadata;
    Purpose purpose;
    AIProviderError error;
};

} // namespace

TEST_F(OrvaneModelFactoryTest, RefusesBeforeReadingAnyKey)
{
    const RefusalCase cases[] = {
        {"unknown provider", connectionMetadata("mistral", "apiKey", nullopt), Purpose::generation,
         AIProviderError::unsupportedProvider()},
        {"OpenAI without a method", connectionMetadata("openAI", nullopt, "gpt-5.5"), Purpose::generation,
         AIProviderError::unsupportedProvider()},
        {"OpenAI with an unknown method", connectionMetadata("openAI", "oauth", nullopt), Purpose::generation,
         AIProviderError::unsupportedProvider()},
        {"Gemini images", connectionMetadata("gemini", "apiKey", nullopt), Purpose::imagePreparation,
         AIProviderError::unsupportedCapability("Google Gemini", "image input")},
        {"Claude images", connectionMetadata("claude", "apiKey", nullopt), Purpose::imagePreparation,
         AIProviderError::unsupportedCapability("Claude", "image input")},
    };
    // With this failure set, a read of the keychain would end in a KeychainError. Getting the
    // AIProviderError of each row shows that provider, method and purpose are checked before a key
    // is asked for.
    ai_.keychain.failure = KeychainError::status(5, "The collection is locked");
    for (const auto& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        EXPECT_EQ(errorOf<AIProviderError>([&] { runTask(ai_.factory.makeModel(refusal.metadata, refusal.purpose)); }),
                  refusal.error);
    }
}

TEST_F(OrvaneModelFactoryTest, MissingKeysAndKeyringFailuresPassThrough)
{
    // Replaces the key planted by the constructor with whitespace alone. Trimming leaves nothing
    // of it, and an empty key counts as missing: the error asks for authentication and no model is
    // built with an empty key.
    ai_.keychain.plantItem("claude", " \n ");
    EXPECT_EQ(errorOf<AIProviderError>([&] {
                  runTask(ai_.factory.makeModel(connectionMetadata("claude", "apiKey", nullopt), Purpose::generation));
              }),
              AIProviderError::authenticationRequired("Claude"));

    // Set only after the first check, which needs a working keychain. A keyring failure has to
    // keep its own type; turned into authenticationRequired, it would tell the user to enter a key
    // that may well be stored.
    ai_.keychain.failure = KeychainError::status(5, "The collection is locked");
    EXPECT_THROW(
        runTask(ai_.factory.makeModel(connectionMetadata("openRouter", "apiKey", nullopt), Purpose::generation)),
        KeychainError);
}

TEST_F(OrvaneModelFactoryTest, BuildsAChatGPTModelWithoutSignInOrKeyring)
{
    // The keychain fails on purpose: a ChatGPT model must be built without touching it, and no
    // sign-in has taken place in this test either.
    ai_.keychain.failure = KeychainError::status(5, "The collection is locked");
    const auto model =
        runTask(ai_.factory.makeModel(connectionMetadata("openAI", "chatGPTOAuth", nullopt), Purpose::generation));
    EXPECT_EQ(model->descriptor().displayName, "ChatGPT");
}

TEST_F(OrvaneModelFactoryTest, ModelsSendTheTrimmedKey)
{
    const AIModelRequest request{{AIMessage::text(AIMessage::Role::user, "Hello")}, {}, {}};
    // The three providers end in three different fake clients, so one pass can leave a key in each
    // without overwriting another.
    for (const char* provider : {"gemini", "claude", "openRouter"}) {
        const auto model =
            runTask(ai_.factory.makeModel(connectionMetadata(provider, "apiKey", nullopt), Purpose::generation));
        // Building a model sends nothing. The stream has to be read for the request to reach the
        // fake client, which then records the key it was given.
        runTask(modelTranscript(model->stream(request, {})));
    }
    EXPECT_EQ(ai_.geminiClient.apiKey, "gemini-key");
    EXPECT_EQ(ai_.claudeClient.apiKey, "claude-key");
    // The connection is optional and stays empty if no chat completions request was made, so it is
    // checked before it is dereferenced.
    ASSERT_TRUE(ai_.chatCompletionsClient.connection);
    EXPECT_EQ(ai_.chatCompletionsClient.connection->apiKey, "openRouter-key");
}

TEST_F(OrvaneModelFactoryTest, RoutesTheChatCompletionsConnections)
{
    // Calls the resolver directly to see the whole route. The endpoint, the trimmed key and the
    // extra headers do not show in a model's descriptor.
    const OpenAICompatibleRouteResolver resolver(ai_.configuration);

    EXPECT_EQ(
        runTask(resolver.resolve(AIProvider::openRouter, nullopt, "any/model", Purpose::generation)),
        (OpenAICompatibleRoute{
            "any/model",
            {"https://openrouter.ai/api/v1/chat/completions", "openRouter-key", {{"X-OpenRouter-Title", "Orvane"}}}}));
    // OpenRouter's route carries a title header, while the one for OpenAI has an empty header
    // list. "gpt-5" comes through unchanged even for image preparation, where OpenRouter would
    // swap the model for its free one.
    EXPECT_EQ(runTask(resolver.resolve(AIProvider::openAI, AIAuthMethod::apiKey, "gpt-5", Purpose::imagePreparation)),
              (OpenAICompatibleRoute{"gpt-5", {"https://api.openai.com/v1/chat/completions", "openAI-key", {}}}));
}
