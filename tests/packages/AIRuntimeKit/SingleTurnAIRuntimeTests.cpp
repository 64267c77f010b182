#include "RunTask.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "AIRuntimeKit/SingleTurnAIRuntime.h"
#include "Support/CancellationError.h"
#include "Support/Wakeup.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <variant>

namespace {

using Role = AIMessage::Role;

// One step of a scripted model stream; a script that runs out ends the stream normally.
struct ModelStep {
    struct Stall {};
    std::variant<AIModelEvent, AIProviderError, CancellationError, Stall> action;
};

ModelStep modelDelta(std::string text)
{
    return {AIModelEvent{AIModelEvent::TextDelta{std::move(text)}}};
}

ModelStep toolCall(AIToolCall call)
{
    return {AIModelEvent{std::move(call)}};
}

ModelStep usage(std::int64_t input, std::int64_t output)
{
    return {AIModelEvent{AIUsage{input, output}}};
}

ModelStep modelCompleted(AIModelCompletion completion = {AIFinishReason{AIFinishReason::Stop{}}, "resp-1"})
{
    return {AIModelEvent{std::move(completion)}};
}

ModelStep failure(AIProviderError error)
{
    return {std::move(error)};
}

const ModelStep stall{ModelStep::Stall{}};

// What the scripted model saw: the requests it was asked for, its producer's token,
// whether its producer is still running and whether it noticed its cancellation.
struct ModelProbe {
    std::vector<AIModelRequest> requests;
    std::optional<CancellationToken> token;
    bool producing = false;
    bool sawCancellation = false;
};

struct ProducingFlag {
    std::shared_ptr<ModelProbe> probe;
    explicit ProducingFlag(std::shared_ptr<ModelProbe> probe) : probe(std::move(probe))
    {
        this->probe->producing = true;
    }
    ~ProducingFlag() { probe->producing = false; }
};

QCoro::Task<> play(std::vector<ModelStep> script, std::shared_ptr<ModelProbe> probe,
                   AsyncStream<AIModelEvent>::Continuation continuation, CancellationToken token)
{
    ProducingFlag producing(probe);
    probe->token = token;
    for (const auto& step : script) {
        if (const auto* event = std::get_if<AIModelEvent>(&step.action)) {
            continuation.yield(*event);
        } else if (const auto* error = std::get_if<AIProviderError>(&step.action)) {
            throw *error;
        } else if (std::holds_alternative<CancellationError>(step.action)) {
            throw CancellationError();
        } else {
            auto wakeup = Wakeup::make();
            auto registration = token.onCancel([wakeup] { wakeup->cancel(); });
            try {
                co_await wakeup->wait();
            } catch (const CancellationError&) {
                probe->sawCancellation = true;
                throw;
            }
        }
    }
}

class ScriptedModel final : public AIModel {
public:
    ScriptedModel(std::vector<ModelStep> script, std::shared_ptr<ModelProbe> probe)
        : script_(std::move(script)), probe_(std::move(probe))
    {
    }

    AIModelDescriptor descriptor() const override
    {
        return {"Acme AI", "acme", "acme-1", AIModelCapabilities::textStreaming};
    }

    AsyncStream<AIModelEvent> stream(AIModelRequest request, const CancellationToken& parent) override
    {
        probe_->requests.push_back(std::move(request));
        return AsyncStream<AIModelEvent>::make(
            [script = script_, probe = probe_](auto continuation, auto token) {
                return play(script, probe, continuation, token);
            },
            parent);
    }

private:
    std::vector<ModelStep> script_;
    std::shared_ptr<ModelProbe> probe_;
};

const AIModelRequest generationRequest{
    {AIMessage::text(Role::system, "Summarize."), AIMessage::text(Role::user, "Some copied text")}, {}, {}};

AsyncStream<AIRunEvent> startRun(std::vector<ModelStep> script, std::shared_ptr<ModelProbe> probe,
                                 const CancellationToken& parent = CancellationToken())
{
    // The runtime holds the only reference to the model.
    return SingleTurnAIRuntime().run(generationRequest, std::make_shared<ScriptedModel>(std::move(script), probe),
                                     parent);
}

struct RunOutcome {
    std::vector<AIRunEvent> events;
    std::exception_ptr error;
};

QCoro::Task<RunOutcome> drain(AsyncStream<AIRunEvent>& run)
{
    RunOutcome outcome;
    try {
        while (auto event = co_await run.next()) {
            outcome.events.push_back(std::move(*event));
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

void pumpEvents()
{
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
    }
}

AIRunEvent runDelta(std::string text)
{
    return {AIRunEvent::TextDelta{std::move(text)}};
}

AIContentPart textPart(std::string text)
{
    return {AIContentPart::Text{std::move(text)}};
}

AIRunEvent runCompleted(std::vector<AIContentPart> content, std::optional<AIUsage> usage = std::nullopt)
{
    return {AIRunResult{
        AIMessage{Role::assistant, std::move(content)}, {AIFinishReason{AIFinishReason::Stop{}}, "resp-1"}, usage}};
}

const AIToolCall lookUp{"call-1", "lookUp", R"({"word":"orvane"})"};

struct Finished {};
struct Cancelled {};
using Ending = std::variant<Finished, Cancelled, AIProviderError>;

void expectEnding(std::exception_ptr error, const Ending& expected)
{
    if (std::holds_alternative<Finished>(expected)) {
        EXPECT_FALSE(error) << "the run should have finished normally";
        return;
    }
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        EXPECT_TRUE(std::holds_alternative<Cancelled>(expected)) << "the run was cancelled";
    } catch (const AIProviderError& providerError) {
        const auto* expectedError = std::get_if<AIProviderError>(&expected);
        ASSERT_TRUE(expectedError) << providerError.description();
        EXPECT_EQ(providerError, *expectedError) << providerError.description();
    } catch (...) {
        ADD_FAILURE() << "unexpected error type";
    }
}

} // namespace

TEST(SingleTurnAIRuntime, StreamsTheModelsAnswerAndAccumulatesIt)
{
    const auto unreachable = AIProviderError::unreachable("Acme AI");
    struct Case {
        const char* name;
        std::vector<ModelStep> script;
        std::vector<AIRunEvent> expectedEvents;
        Ending expectedEnding;
    };
    const std::vector<Case> cases = {
        {"two deltas, then completed",
         {modelDelta("Hel"), modelDelta("lo"), modelCompleted()},
         {runDelta("Hel"), runDelta("lo"), runCompleted({textPart("Hello")})},
         Finished{}},
        {"text after a tool call starts a new part",
         {modelDelta("a"), modelDelta("b"), toolCall(lookUp), modelDelta("c"), modelDelta("d"), modelCompleted()},
         {runDelta("a"), runDelta("b"), AIRunEvent{lookUp}, runDelta("c"), runDelta("d"),
          runCompleted({textPart("ab"), AIContentPart{lookUp}, textPart("cd")})},
         Finished{}},
        {"every usage is passed on, the last one is kept",
         {usage(10, 5), modelDelta("x"), usage(12, 7), modelCompleted()},
         {AIRunEvent{AIUsage{10, 5}}, runDelta("x"), AIRunEvent{AIUsage{12, 7}},
          runCompleted({textPart("x")}, AIUsage{12, 7})},
         Finished{}},
        {"completed first", {modelCompleted()}, {runCompleted({})}, Finished{}},
        {"an empty delta first opens the text part",
         {modelDelta(""), modelDelta("a"), modelCompleted()},
         {runDelta(""), runDelta("a"), runCompleted({textPart("a")})},
         Finished{}},
        {"the completion is carried unchanged",
         {modelCompleted({AIFinishReason{AIFinishReason::Other{"pause_turn"}}, std::nullopt})},
         {AIRunEvent{AIRunResult{AIMessage{Role::assistant, {}},
                                 {AIFinishReason{AIFinishReason::Other{"pause_turn"}}, std::nullopt},
                                 std::nullopt}}},
         Finished{}},
        {"nothing after completed reaches the caller",
         {modelDelta("a"), modelCompleted(), modelDelta("late"), usage(1, 1), failure(unreachable)},
         {runDelta("a"), runCompleted({textPart("a")})},
         Finished{}},
        {"completed, then a stall", {modelCompleted(), stall}, {runCompleted({})}, Finished{}},
        {"ends without completed",
         {modelDelta("a"), modelDelta("b")},
         {runDelta("a"), runDelta("b")},
         AIProviderError::incompleteResponse("Acme AI")},
        {"ends at once without completed", {}, {}, AIProviderError::incompleteResponse("Acme AI")},
        {"the model's error passes through unchanged",
         {modelDelta("a"), failure(unreachable)},
         {runDelta("a")},
         unreachable},
        {"the model's own cancellation stays a cancellation",
         {modelDelta("a"), ModelStep{CancellationError()}},
         {runDelta("a")},
         Cancelled{}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto probe = std::make_shared<ModelProbe>();
        auto run = startRun(testCase.script, probe);
        const auto outcome = runTask(drain(run));

        EXPECT_EQ(outcome.events, testCase.expectedEvents);
        expectEnding(outcome.error, testCase.expectedEnding);
        EXPECT_EQ(probe->requests, std::vector{generationRequest}) << "one model call with the request unchanged";
        pumpEvents();
        EXPECT_FALSE(probe->producing) << "the model's producer outlived the run";
        const auto again = runTask(drain(run));
        EXPECT_TRUE(again.events.empty()) << "an ended run yields nothing more";
        expectEnding(again.error, testCase.expectedEnding);
    }
}

TEST(SingleTurnAIRuntime, StoppingTheRunWhileTheModelStallsStopsTheModel)
{
    struct Case {
        const char* name;
        std::function<void(std::optional<AsyncStream<AIRunEvent>>&, const CancellationToken&)> stop;
    };
    const std::vector<Case> cases = {
        {"cancelling the run's stream", [](auto& run, auto&) { run->cancel(); }},
        {"cancelling the caller's token", [](auto&, auto& parent) { parent.cancel(); }},
        {"dropping the run's stream", [](auto& run, auto&) { run.reset(); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto probe = std::make_shared<ModelProbe>();
        CancellationToken parent;
        std::optional<AsyncStream<AIRunEvent>> run =
            startRun({modelDelta("a"), stall, modelCompleted()}, probe, parent);
        EXPECT_EQ(runTask(run->next()), runDelta("a"));
        auto waiting = run->next();
        pumpEvents();
        ASSERT_TRUE(probe->producing);
        ASSERT_FALSE(probe->token->isCancelled());

        testCase.stop(run, parent);
        EXPECT_TRUE(probe->token->isCancelled()) << "the model's token is cancelled at once";
        EXPECT_THROW(runTask(std::move(waiting)), CancellationError);
        pumpEvents();
        EXPECT_TRUE(probe->sawCancellation);
        EXPECT_FALSE(probe->producing);
        if (run) {
            EXPECT_THROW(runTask(run->next()), CancellationError) << "a stopped run stays stopped";
        }
    }
}

TEST(SingleTurnAIRuntime, ARunStoppedBeforeItStartsNeverCallsTheModel)
{
    auto probe = std::make_shared<ModelProbe>();
    CancellationToken parent;
    auto run = startRun({modelDelta("a"), modelCompleted()}, probe, parent);
    parent.cancel();
    pumpEvents();
    EXPECT_THROW(runTask(run.next()), CancellationError);
    EXPECT_TRUE(probe->requests.empty());
}
