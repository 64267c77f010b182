/*
 * Sends copied texts through the app model and its generation services against scripted
 * server-sent event replies, then checks the slot states, the history, the stored files, the hooks
 * and the request that went out. A case queues its reply first, then calls `copy`, takes the
 * item's key, and runs the Qt event loop until the model reaches the expected phase. The cases
 * share one fixture, whose model can be rebuilt on the same history folder to test loading. The
 * last case leaves the model out and asks the image preparation service directly.
 */
#include "ChatCompletionChunks.h"
#include "LoopbackHttpServer.h"
#include "UnusedBrowser.h"
#include "RedirectingHTTPTransport.h"
#include "RunTask.h"
#include "TemporaryFolder.h"

#include "AI/OrvaneGenerationService.h"
#include "AI/OrvaneImagePreparationService.h"
#include "AI/OrvaneModelFactory.h"
#include "AIRuntimeKit/SingleTurnAIRuntime.h"
#include "ChatGPTAuthKit/HTTPChatGPTModelsClient.h"
#include "ChatGPTAuthKit/HTTPChatGPTResponsesClient.h"
#include "ChatGPTAuthKit/HTTPChatGPTTokenClient.h"
#include "ClaudeModel/HTTPClaudeMessagesClient.h"
#include "GeminiModel/HTTPGeminiInteractionsClient.h"
#include "OpenAICompatibleKit/HTTPOpenAICompatibleClient.h"
#include "OrvaneCore/FileOrvaneHistoryStore.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Ports/BrowserOpening.h"
#include "Services/OrvaneAppModel.h"
#include "Services/OrvaneRequestFactory.h"
#include "fake/InMemoryKeychain.h"
#include "fake/InMemoryUserDefaults.h"
#include "linux/BootTimeClock.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The event that closes a Chat Completions stream. A reply without it, as in the deletion case,
// never reaches a normal end.
const std::string generationDone = "data: [DONE]\n\n";

// An item as stored, with its dates to the microsecond: a date goes to the file in milliseconds
// since 1970, and seconds times a thousand, divided again, may come back one bit off.
nlohmann::json storedForm(const OrvaneHistoryItem& item)
{
    // A lambda cannot name itself, so it receives itself as `self` to recurse. The `is_object`
    // test must come before `key()`, which throws for array elements. Example: a stored
    // 1700000000123.4567 milliseconds becomes the integer 1700000000123457, so two values one bit
    // apart compare equal.
    auto roundDates = [](auto& self, nlohmann::json& value) -> void {
        for (auto entry = value.begin(); entry != value.end(); ++entry) {
            // Objects and arrays are descended into, so dates nested below the top level are
            // rounded too.
            if (entry->is_structured()) {
                self(self, *entry);
            } else if (value.is_object() && entry->is_number() && entry.key().ends_with("At")) {
                *entry = std::llround(entry->get<double>() * 1000.0);
            }
        }
    };
    auto json = item.toJson();
    roundDates(roundDates, json);
    return json;
}

// Runs the event loop until `condition` holds; false after `timeout`.
bool generationWaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s)
{
    // A condition that already holds returns here without running the event loop, so no pending
    // event is handled in that case.
    if (condition()) {
        return true;
    }
    // Waiting has to happen in an event loop, not a sleep: the replies and timers the condition
    // depends on are delivered by this same loop.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    // The lambda refers to `loop` and `condition` by reference. That holds because `poll` is
    // destroyed before both, which also ends the connection.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (condition()) {
            loop.quit();
        }
    });
    deadline.start(timeout);
    poll.start(5);
    loop.exec();
    // Either timer may have ended the loop, so the condition is asked once more and decides the
    // result. It is therefore called several times and must not change what it tests.
    return condition();
}

// The road of a copied text without a window: the real history store on a temporary
// folder, the real preferences, configuration store, model factory, provider clients
// and runtime, with every request sent to a loopback server.
class GenerationEndToEndTest : public testing::Test {
protected:
    GenerationEndToEndTest()
    {
        // The blanks around the key are deliberate: the first case expects the header to read
        // `Bearer sk-or-test`, without them.
        runTask(keychain.saveCredential("  sk-or-test  ", "openRouter"));
        model = makeModel();
    }

    ~GenerationEndToEndTest() override
    {
        // The model goes first, while the services and the `hooks` vector it refers to still
        // exist. The condition below is never true, so the loop runs its full 50 ms and work
        // already queued can finish before the members are destroyed.
        model.reset();
        generationWaitUntil([] { return false; }, 50ms);
    }

    std::unique_ptr<OrvaneAppModel> makeModel()
    {
        // A second call gives a fresh model over the same store, which is how a restart is
        // imitated. The hooks capture `this`, so a model must not outlive the fixture.
        return std::make_unique<OrvaneAppModel>(
            generator, historyStore, requestFactory, clock,
            [] {
                return OrvaneInvocationMetadata{OrvaneTriggerSource::manual, OrvanePresentation::floating};
            },
            [this](const OrvaneRequest& request) { hooks.push_back("started " + request.sourceText); },
            [this](const OrvaneRequest& request, const OrvaneOutput&) {
                // The hooks append to one list, so a case can check their order as well as their
                // number.
                hooks.push_back("completed " + request.sourceText);
            },
            [this](const OrvaneRequest& request) { hooks.push_back("failed " + request.sourceText); },
            [this](const OrvaneHistoryItem& item, const OrvaneOutput&) {
                hooks.push_back("output " + item.sourceText());
            });
    }

    void copy(const std::string& text, OrvaneAction action = OrvaneAction::summarize)
    {
        // The text is passed on untouched, blanks and line ends included. The trigger is given as
        // a double copy, unlike the manual one the model's own metadata callback returns.
        model->processNew(text, CopyMetadata{}, requestFactory.generationMetadata(action),
                          OrvaneInvocationMetadata{OrvaneTriggerSource::doubleCopy, OrvanePresentation::floating});
    }

    OrvaneOutputKey keyOf(std::size_t historyIndex, OrvaneAction action = OrvaneAction::summarize) const
    {
        // Index 0 is the newest item. The key holds the item's id, so one taken early stays right
        // when the history is reordered later; `at` throws if there is no such item.
        return OrvaneOutputKey{model->history().at(historyIndex).id(), action};
    }

    // The comparison includes the key inside the phase, so a result for another item or action
    // does not match.
    bool phaseIs(const OrvaneTriggerPhase& phase) const { return model->triggerPhase() == phase; }

    std::size_t storedFiles() const
    {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            // Only `.json` files count, so anything else in the folder does not disturb the
            // number.
            count += entry.path().extension() == ".json" ? 1 : 0;
        }
        return count;
    }

    // The order of these members matters: later ones are built from references to earlier ones,
    // and destruction runs the other way round.
    TemporaryFolder folder;
    LoopbackHttpServer server;
    QtNetworkHTTPTransport network;
    // Keeps the addresses the clients asked for in `requestedURLs`, so a case can check the real
    // provider address although the loopback server answers.
    RedirectingHTTPTransport transport{network, server.baseUrl()};
    HTTPOpenAICompatibleClient chatCompletions{transport, 2s};
    HTTPChatGPTResponsesClient responses{transport, 2s};
    HTTPClaudeMessagesClient claude{transport, 2s};
    HTTPGeminiInteractionsClient gemini{transport, 2s};
    HTTPChatGPTTokenClient tokenClient{transport};
    HTTPChatGPTModelsClient modelsClient{transport};
    UnusedBrowser browser;
    BootTimeClock clock;
    InMemoryKeychain keychain;
    AIConfigurationStore configuration{keychain, tokenClient, modelsClient, browser, clock};
    InMemoryUserDefaults defaults;
    AppPreferencesStore preferences{defaults};
    OrvaneModelFactory factory{
        configuration, configuration.chatGPTCredentialProvider(), chatCompletions, responses, claude, gemini, clock};
    SingleTurnAIRuntime runtime;
    OrvaneGenerationService generator{runtime, factory};
    OrvaneRequestFactory requestFactory{preferences};
    FileOrvaneHistoryStore historyStore{folder.path()};
    std::vector<std::string> hooks;
    // Built in the constructor's body, once the members above exist, and dropped first in the
    // destructor.
    std::unique_ptr<OrvaneAppModel> model;
};

} // namespace

TEST_F(GenerationEndToEndTest, ACopiedTextStreamsIntoItsSlotAndIsStoredAndLoadedAgain)
{
    server.enqueue(LoopbackResponse::sse({chunk("Sum"), chunk("mary"), chunk(" text."), generationDone}));
    std::vector<std::string> partialTexts;
    // Starts before the copy so that the first processing state, with its text still empty, is
    // recorded too.
    auto watching = model->generationStates.observe([&](const auto& states) {
        for (const auto& [key, state] : states) {
            if (const auto* processing = std::get_if<OrvaneGenerationState::Processing>(&state.value)) {
                partialTexts.push_back(processing->partialText);
            }
        }
    });

    copy("  A copied text.\n");
    // No event loop has run since the copy, so this relies on `processNew` adding the item before
    // it returns.
    const auto key = keyOf(0);
    ASSERT_TRUE(generationWaitUntil([&] { return phaseIs(OrvaneTriggerPhase{OrvaneTriggerPhase::Result{key}}); }));

    // Taken by value, because the model it comes from is replaced below and the two are compared
    // afterwards.
    const auto item = model->history().at(0);
    EXPECT_EQ(item.sourceText(), "  A copied text.\n");
    ASSERT_TRUE(item.output(OrvaneAction::summarize));
    EXPECT_EQ(item.output(OrvaneAction::summarize)->text, "Summary text.");
    EXPECT_EQ(partialTexts.front(), "");
    EXPECT_EQ(hooks, (std::vector<std::string>{"started   A copied text.\n", "completed   A copied text.\n",
                                               "output   A copied text.\n"}));
    EXPECT_EQ(transport.requestedURLs, std::vector<std::string>{"https://openrouter.ai/api/v1/chat/completions"});
    const auto sent = server.requests().at(0);
    EXPECT_EQ(sent.header("Authorization"), "Bearer sk-or-test");
    EXPECT_EQ(nlohmann::json::parse(sent.body)["model"], "openrouter/free");

    // The result phase does not prove that the file is written. Without this wait the new model
    // could read the folder too early.
    ASSERT_TRUE(generationWaitUntil([&] { return storedFiles() == 1; }));
    // The new model is built before the assignment destroys the old one, so both exist for a
    // moment over the same store.
    model = makeModel();
    ASSERT_TRUE(generationWaitUntil([&] { return model->history().size() == 1; }));
    EXPECT_EQ(storedForm(model->history().at(0)), storedForm(item));
}

TEST_F(GenerationEndToEndTest, ATranslationIsStoredAsTheTranslateOutput)
{
    server.enqueue(LoopbackResponse::sse({chunk("Bonjour"), generationDone}));
    copy("Hello", OrvaneAction::translate);
    const auto key = keyOf(0, OrvaneAction::translate);
    ASSERT_TRUE(generationWaitUntil([&] { return phaseIs(OrvaneTriggerPhase{OrvaneTriggerPhase::Result{key}}); }));
    EXPECT_EQ(model->history().at(0).output(OrvaneAction::translate)->text, "Bonjour");
    // Outputs are kept per action: the translation must not fill the summary of the same item.
    EXPECT_FALSE(model->history().at(0).output(OrvaneAction::summarize));
}

TEST_F(GenerationEndToEndTest, FailuresEndTheSlotInTheUsersWordsAndKeepTheItem)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;
    };
    // The order counts: the second case deletes the key and nothing puts it back, so a case that
    // needs the key has to come before it. Both run on one model, so the history grows from one to
    // two items.
    const std::vector<Case> cases{
        {"provider error",
         [&] { server.enqueue(LoopbackResponse::json(500, R"({"error":{"message":"Overloaded"}})")); },
         "OpenRouter: The AI provider rejected the request: Overloaded"},
        {"missing key", [&] { runTask(keychain.deleteCredential("openRouter")); },
         "Connect OpenRouter in AI Settings before generating a result."},
    };
    for (const auto& [name, arrange, message] : cases) {
        SCOPED_TRACE(name);
        arrange();
        copy(std::string("Text for ") + name);
        const auto key = keyOf(0);
        ASSERT_TRUE(generationWaitUntil([&] { return phaseIs(OrvaneTriggerPhase{OrvaneTriggerPhase::Failure{key}}); }));
        // A failed slot keeps its state under its key, whereas the states are empty once the
        // answers in the next test have succeeded.
        const auto& state = model->generationStates().at(key);
        ASSERT_TRUE(std::holds_alternative<OrvaneGenerationState::Failure>(state.value));
        EXPECT_EQ(std::get<OrvaneGenerationState::Failure>(state.value).message, message);
        EXPECT_EQ(hooks.back(), std::string("failed Text for ") + name);
    }
    EXPECT_EQ(model->history().size(), 2U);
    EXPECT_TRUE(generationWaitUntil([&] { return storedFiles() == 2; }));
}

TEST_F(GenerationEndToEndTest, ASecondCopyWhileTheFirstStreamsLetsBothFinish)
{
    // The first answer pauses between its pieces while the second copy is made.
    server.enqueue(LoopbackResponse::sse({chunk("First ")}).pause(300ms).send(chunk("answer")).send(generationDone));
    // Replies are queued in order, so this one belongs to the second request to arrive.
    server.enqueue(LoopbackResponse::sse({chunk("Second answer"), generationDone}));

    copy("First");
    // The first request must have reached the server before the second copy, or the two texts
    // could receive each other's answers.
    ASSERT_TRUE(runTask(server.waitForRequests(1)));
    copy("Second");
    const auto second = keyOf(0);
    EXPECT_TRUE(phaseIs(OrvaneTriggerPhase{OrvaneTriggerPhase::Processing{second}}));

    // Waiting for the second result alone would stop too early, since the first answer is still
    // paused then. Both outputs and an empty set of states show that the two have ended.
    ASSERT_TRUE(generationWaitUntil([&] {
        return model->generationStates().empty() && model->history().at(0).output(OrvaneAction::summarize)
               && model->history().at(1).output(OrvaneAction::summarize);
    }));
    // The first text finishing later does not take the phase away from the newer copy.
    EXPECT_TRUE(phaseIs(OrvaneTriggerPhase{OrvaneTriggerPhase::Result{second}}));
    // The first finished last, so it is the newest item now.
    EXPECT_EQ(model->history().at(0).sourceText(), "First");
    EXPECT_EQ(model->history().at(0).output(OrvaneAction::summarize)->text, "First answer");
    EXPECT_EQ(model->history().at(1).output(OrvaneAction::summarize)->text, "Second answer");
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "completed First"), 1);
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "completed Second"), 1);
    EXPECT_TRUE(generationWaitUntil([&] { return storedFiles() == 2; }));
}

TEST_F(GenerationEndToEndTest, DeletingAnItemWhileItStreamsStopsTheRequestAndRemovesItsFile)
{
    // The stream sends one piece and then stays open, so only the deletion can end the request.
    server.enqueue(LoopbackResponse::sse({chunk("Partial")}).stall());
    copy("To delete");
    ASSERT_TRUE(runTask(server.waitForRequests(1)));
    // The item is stored while it still streams. Without this wait, the later check for no files
    // could pass before one had been written.
    ASSERT_TRUE(generationWaitUntil([&] { return storedFiles() == 1; }));

    model->delete_(model->history().at(0));
    // This and the phase are checked without running the event loop, so the deletion has to clear
    // both before it returns.
    EXPECT_TRUE(model->generationStates().empty());
    EXPECT_TRUE(phaseIs(OrvaneTriggerPhase{OrvaneTriggerPhase::Idle{}}));
    EXPECT_TRUE(runTask(server.waitForClientClose()));
    EXPECT_TRUE(generationWaitUntil([&] { return storedFiles() == 0; }));
    // A deleted item counts as neither completed nor failed, so only the start is reported.
    EXPECT_EQ(hooks, std::vector<std::string>{"started To delete"});
}

TEST_F(GenerationEndToEndTest, AnImageBecomesTextThroughTheChatCompletionsConnection)
{
    // The doubled backslash puts an escape in the chunk's JSON, which becomes a line break when
    // parsed. The blanks in front and the last line break are expected to be trimmed from the
    // result.
    server.enqueue(LoopbackResponse::sse({chunk("  ## Visual description\\nA cat.\\n"), generationDone}));
    OrvaneImagePreparationService imagePreparation{runtime, factory};
    const auto text = runTask(imagePreparation.prepare(
        ImagePreparationRequest{.imageDataURL = "data:image/png;base64,iVBORw0KGgo=",
                                .generationMetadata = requestFactory.generationMetadata(OrvaneAction::summarize)},
        CancellationToken()));

    EXPECT_EQ(text, "## Visual description\nA cat.");
    const auto body = nlohmann::json::parse(server.requests().at(0).body);
    EXPECT_EQ(body["model"], "openrouter/free");
    // The message at index 1 carries a list of parts, not a plain string: the instruction text
    // first, then the image with its data URL unchanged.
    const auto& user = body["messages"].at(1)["content"];
    EXPECT_EQ(user.at(0)["type"], "text");
    EXPECT_EQ(user.at(1)["type"], "image_url");
    EXPECT_EQ(user.at(1)["image_url"]["url"], "data:image/png;base64,iVBORw0KGgo=");
}
