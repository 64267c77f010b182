/*
 * Runs the generation and image preparation services against a runtime that plays scripts instead
 * of asking a provider. A test lists RunSteps; ScriptedRuntime notes the request and the model in
 * a probe, and play turns the steps into events, errors or a wait. What the service makes of them
 * is flattened into strings by transcript or outcome, errors included, so that expectations are
 * plain text. The models come from the fixture's factory, which finds a planted OpenRouter key.
 */
#include "AIConnectionFixture.h"
#include "RunTask.h"

#include "AI/ImagePreparationError.h"
#include "AI/OrvaneErrorDescription.h"
#include "AI/OrvaneGenerationService.h"
#include "AI/OrvaneImagePreparationService.h"
#include "AI/OrvaneRequestBuilder.h"
#include "AIRuntimeKit/AIProviderError.h"
#include "AIRuntimeKit/AIRuntime.h"
#include "OrvaneCore/PromptEncodingError.h"
#include "Services/ChatGPTAccessCredentialError.h"
#include "Support/CancellationError.h"
#include "Support/Wakeup.h"

#include <gtest/gtest.h>

#include <memory>
#include <variant>

namespace {

using std::nullopt;

// One step of a scripted run; a script that runs out ends the run without completion.
struct RunStep {
    // Waits until the run is stopped.
    struct Stall {};
    // Cancels the given token, then waits until the run is stopped.
    struct CancelAndStall {
        // Shares its state with the token the test hands to the service, so cancelling this copy
        // cancels that one.
        CancellationToken token;
    };
    // An event is passed on, an error is thrown and ends the run, and the last two wait.
    std::variant<AIRunEvent, AIProviderError, Stall, CancelAndStall> action;
};

RunStep runDelta(std::string text)
{
    return {AIRunEvent{AIRunEvent::TextDelta{std::move(text)}}};
}
const RunStep usage{AIRunEvent{AIUsage{10, 20}}};
const RunStep toolCall{AIRunEvent{AIToolCall{"call-1", "search", "{}"}}};
// The message says "unused" because the services must take their text from the deltas: no expected
// result contains it.
const RunStep runCompleted{AIRunEvent{AIRunResult{AIMessage::text(AIMessage::Role::assistant, "unused"), {}, nullopt}}};
const RunStep runCutAtLength{AIRunEvent{AIRunResult{AIMessage::text(AIMessage::Role::assistant, "unused"),
                                                    {AIFinishReason{AIFinishReason::Length{}}, "resp-1"},
                                                    nullopt}}};
const RunStep stall{RunStep::Stall{}};

// What the runtime was asked for, and whether a run noticed that it was stopped.
struct RunProbe {
    // Filled together with `models`, so the same index in both belongs to the same run.
    std::vector<AIModelRequest> requests;
    std::vector<AIModelDescriptor> models;
    // Empty until a run has begun to play.
    std::optional<CancellationToken> token;
    bool sawCancellation = false;
};

// Takes its arguments by value: a coroutine can be suspended after its caller has returned, and
// references would then dangle.
QCoro::Task<> play(std::vector<RunStep> script, std::shared_ptr<RunProbe> probe,
                   AsyncStream<AIRunEvent>::Continuation continuation, CancellationToken token)
{
    probe->token = token;
    for (const auto& step : script) {
        if (const auto* event = std::get_if<AIRunEvent>(&step.action)) {
            continuation.yield(*event);
        } else if (const auto* error = std::get_if<AIProviderError>(&step.action)) {
            throw *error;
        } else {
            if (const auto* cancel = std::get_if<RunStep::CancelAndStall>(&step.action)) {
                // Cancels the caller's token, while the wait below listens to the `token` the
                // stream gave this run. The run is therefore stopped only if the cancel travels
                // through the service.
                cancel->token.cancel();
            }
            auto wakeup = Wakeup::make();
            // The callback turns a cancel into an error thrown from the wait. The registration has
            // a name so that it lasts as long as the wait.
            auto registration = token.onCancel([wakeup] { wakeup->cancel(); });
            try {
                co_await wakeup->wait();
            } catch (const CancellationError&) {
                // Notes the stop and throws on, so that the run ends as cancelled instead of going
                // on with the next step.
                probe->sawCancellation = true;
                throw;
            }
        }
    }
}

class ScriptedRuntime final : public AIRuntime {
public:
    std::vector<RunStep> script;
    // Shared with the running coroutine, so it stays valid for both sides. It is not cleared
    // between runs, so the records of several runs in one test add up.
    std::shared_ptr<RunProbe> probe = std::make_shared<RunProbe>();

    AsyncStream<AIRunEvent> run(AIModelRequest request, std::shared_ptr<AIModel> model,
                                const CancellationToken& parent) override
    {
        // Noted at the call, before a step is played, so an empty list proves that the service
        // never asked for a run.
        probe->requests.push_back(std::move(request));
        probe->models.push_back(model->descriptor());
        return AsyncStream<AIRunEvent>::make(
            [script = script, probe = probe](auto continuation, auto token) {
                return play(script, probe, continuation, token);
            },
            parent);
    }
};

// The deltas, then "<completed>" (or "<completed: length>" for an answer cut at the length
// limit) and "<end>" for a normal end, or "!" and the sentence the person reads.
QCoro::Task<std::vector<std::string>> transcript(AsyncStream<OrvaneGenerationEvent> stream)
{
    std::vector<std::string> seen;
    try {
        // The stream gives an empty value at its normal end and throws on failure, so a transcript
        // closes with "<end>" or with an error, not both.
        while (auto event = co_await stream.next()) {
            if (const auto* delta = std::get_if<OrvaneGenerationEvent::TextDelta>(&event->value)) {
                seen.push_back(delta->text);
            } else {
                const auto& completed = std::get<OrvaneGenerationEvent::Completed>(event->value);
                const bool cutAtLength = completed.finishReason == AIFinishReason{AIFinishReason::Length{}};
                seen.push_back(cutAtLength              ? "<completed: length>"
                               : completed.finishReason ? "<completed: other>"
                                                        : "<completed>");
            }
        }
        seen.push_back("<end>");
    } catch (const CancellationError&) {
        seen.push_back("<cancelled>");
    } catch (...) {
        seen.push_back("!" + orvaneErrorDescription(std::current_exception()));
    }
    co_return seen;
}

// The answer, or "!" and the sentence the person reads.
QCoro::Task<std::string> outcome(QCoro::Task<std::string> preparation)
{
    try {
        // Awaited inside the try block: returning the task itself would let its errors escape the
        // handlers below.
        co_return co_await std::move(preparation);
    } catch (const CancellationError&) {
        co_return "<cancelled>";
    } catch (...) {
        co_return "!" + orvaneErrorDescription(std::current_exception());
    }
}

const SummaryPromptPreferences shortSummary{SummaryPromptLength::short_, "source", ""};

OrvaneRequest generationRequest(OrvaneGenerationMetadata metadata, std::string sourceText = "Copied text")
{
    // Every call draws a new random itemID, so two requests made from the same arguments still
    // differ.
    return OrvaneRequest{.itemID = Uuid::random(),
                         .sourceText = std::move(sourceText),
                         .metadata = {},
                         .generationMetadata = std::move(metadata),
                         .invocationMetadata = {},
                         .requestedAt = Date(0)};
}

// Has to stay below shortSummary: constants of one file are initialised from top to bottom, and
// this one copies it.
const OrvaneGenerationMetadata openRouter = connectionMetadata("openRouter", "apiKey", "any/model", {shortSummary});
const std::string imageURL = "data:image/png;base64,iVBORw0KGgo=";

class OrvaneAIServicesTest : public testing::Test {
protected:
    // Plants a key for OpenRouter alone, which leaves the other providers unconnected for the
    // tests that need a missing key.
    OrvaneAIServicesTest() { ai_.keychain.plantItem("openRouter", "sk-or"); }

    std::vector<std::string> generate(std::vector<RunStep> script,
                                      const OrvaneRequest& request = generationRequest(openRouter))
    {
        runtime_.script = std::move(script);
        // Waits for the whole stream, so the request, which may be a temporary default argument,
        // lives long enough.
        return runTask(transcript(generation_.generate(request, {})));
    }

    std::string prepare(std::vector<RunStep> script, ImagePreparationRequest request = {imageURL, openRouter},
                        CancellationToken token = {})
    {
        runtime_.script = std::move(script);
        return runTask(outcome(imagePreparation_.prepare(std::move(request), token)));
    }

    // The services are built from the runtime and the factory, so both have to be declared before
    // them.
    AIConnectionFixture ai_;
    ScriptedRuntime runtime_;
    OrvaneGenerationService generation_{runtime_, ai_.factory};
    OrvaneImagePreparationService imagePreparation_{runtime_, ai_.factory};
};

using Transcript = std::vector<std::string>;

struct GenerationCase {
    const char* name;
    std::vector<RunStep> script;
    Transcript expected;
};

} // namespace

TEST_F(OrvaneAIServicesTest, GenerationPassesOnTheDeltasUntilTheRunEnds)
{
    // In the first case the two usage events leave no trace and "late" is dropped because the
    // result has ended the answer. In the tool call case "a" has already been handed out when the
    // error comes, and "b" never follows. A script without a result counts as a failure, not as a
    // short answer.
    const GenerationCase cases[] = {
        {"completed",
         {runDelta("Hel"), usage, runDelta("lo"), usage, runCompleted, runDelta("late")},
         {"Hel", "lo", "<completed>", "<end>"}},
        {"cut at the length limit", {runDelta("Hel"), runCutAtLength}, {"Hel", "<completed: length>", "<end>"}},
        {"completed without text", {runCompleted}, {"<completed>", "<end>"}},
        {"tool call",
         {runDelta("a"), toolCall, runDelta("b"), runCompleted},
         {"a", "!OpenRouter does not support tool calls in this Orvane version."}},
        {"ended early", {runDelta("a")}, {"a", "!OpenRouter ended the response before reporting completion."}},
        {"provider failure",
         {runDelta("a"), {AIProviderError::unreachable("OpenRouter")}},
         {"a", "!OpenRouter could not be reached. Check the connection and try again."}},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.name);
        EXPECT_EQ(generate(run.script), run.expected);
    }
}

TEST_F(OrvaneAIServicesTest, GenerationRunsTheBuiltRequestOnTheBuiltModel)
{
    // Kept in a variable because the comparison below needs this very request, with its random
    // itemID.
    const auto request = generationRequest(openRouter);
    generate({runCompleted}, request);

    ASSERT_EQ(runtime_.probe->requests.size(), 1u);
    EXPECT_EQ(runtime_.probe->requests[0], OrvaneRequestBuilder::generationRequest(request));
    EXPECT_EQ(runtime_.probe->models[0].displayName, "OpenRouter");
    EXPECT_EQ(runtime_.probe->models[0].modelIdentifier, "any/model");
}

TEST_F(OrvaneAIServicesTest, GenerationFailsBeforeRunningWhenPromptOrModelCannotBeMade)
{
    // The prompt is composed before the model is built.
    EXPECT_EQ(generate({runCompleted},
                       generationRequest(connectionMetadata("mistral", "apiKey", nullopt, {shortSummary}), "\xff")),
              Transcript{"!" + PromptEncodingError::invalidUTF8().description()});
    // No OpenAI key is planted, so this request passes the prompt step and fails at the model.
    EXPECT_EQ(
        generate({runCompleted}, generationRequest(connectionMetadata("openAI", "apiKey", nullopt, {shortSummary}))),
        Transcript{"!Connect OpenAI in AI Settings before generating a result."});
    // Covers both calls above, as the probe keeps its records for the whole test.
    EXPECT_TRUE(runtime_.probe->requests.empty());
}

TEST_F(OrvaneAIServicesTest, StoppingTheGenerationStopsTheRun)
{
    // Without the stall the run would end by itself after "a", and there would be nothing left to
    // stop.
    runtime_.script = {runDelta("a"), stall};
    auto stream = generation_.generate(generationRequest(openRouter), {});
    // Taking the first event makes sure that the run has started and has left its token in the
    // probe.
    EXPECT_EQ(runTask(stream.next()), OrvaneGenerationEvent{OrvaneGenerationEvent::TextDelta{"a"}});

    stream.cancel();

    // Stops the test here if there is no token, since the next line reads it.
    ASSERT_TRUE(runtime_.probe->token);
    // Nothing runs the event loop after the cancel, so the run's token must already be cancelled
    // when cancel() returns.
    EXPECT_TRUE(runtime_.probe->token->isCancelled());
}

namespace {

// Expects one string where a generation expects a list, because a preparation hands over its
// answer whole.
struct PreparationCase {
    const char* name;
    std::vector<RunStep> script;
    std::string expected;
};

} // namespace

TEST_F(OrvaneAIServicesTest, PreparationReturnsTheTrimmedAnswer)
{
    // The deltas are joined before trimming: "  ## Visual" and " description\n" lose their outer
    // blanks but keep the space between the words. An answer of blanks alone is an error, just
    // like no answer at all.
    const PreparationCase cases[] = {
        {"answer", {runDelta("  ## Visual"), usage, runDelta(" description\n"), runCompleted}, "## Visual description"},
        {"blank answer",
         {runDelta(" \n"), runDelta("\t "), runCompleted},
         "!" + ImagePreparationError::emptyResponse().description()},
        {"no answer", {runCompleted}, "!The AI returned no usable content from the image. Try again."},
        {"tool call",
         {runDelta("a"), toolCall, runCompleted},
         "!OpenRouter does not support tool calls during image preparation."},
        {"ended early", {runDelta("a")}, "!OpenRouter ended the response before reporting completion."},
    };
    for (const auto& preparation : cases) {
        SCOPED_TRACE(preparation.name);
        EXPECT_EQ(prepare(preparation.script), preparation.expected);
    }
}

TEST_F(OrvaneAIServicesTest, PreparationAsksTheFreeOpenRouterModelForTheImage)
{
    prepare({runDelta("text"), runCompleted});

    ASSERT_EQ(runtime_.probe->requests.size(), 1u);
    EXPECT_EQ(runtime_.probe->requests[0], OrvaneRequestBuilder::imagePreparationRequest(imageURL));
    // The metadata names "any/model", so this shows that a preparation does not use the model
    // chosen for generation.
    EXPECT_EQ(runtime_.probe->models[0].modelIdentifier, "openrouter/free");
}

TEST_F(OrvaneAIServicesTest, PreparationJudgesTheConnectionBeforeTheURL)
{
    // Both the connection and the URL are bad here, and the connection's error must win. The next
    // call keeps the bad URL with a usable connection, so the URL's own error appears.
    EXPECT_EQ(prepare({runCompleted}, {"not a url", connectionMetadata("gemini", "apiKey", nullopt, {shortSummary})}),
              "!Google Gemini does not support image input.");
    EXPECT_EQ(prepare({runCompleted}, {"not a url", openRouter}), "!The prepared image URL is invalid.");
    EXPECT_TRUE(runtime_.probe->requests.empty());
}

TEST_F(OrvaneAIServicesTest, CancellingAPreparationStopsTheRun)
{
    const CancellationToken token;
    // The step and the service get copies of one token. The "a" received before the cancel must
    // not come back as a partial answer.
    EXPECT_EQ(prepare({runDelta("a"), {RunStep::CancelAndStall{token}}}, {imageURL, openRouter}, token), "<cancelled>");
    // Shows that the run itself was stopped, and not merely left waiting after the service had
    // given up on it.
    EXPECT_TRUE(runtime_.probe->sawCancellation);
}

TEST(OrvaneErrorDescriptionTest, NamesTheConnectionOfAMissingKeyAndOtherwiseTheErrorsOwnSentence)
{
    // The error is given the connection's name alone, and the full sentence has to be built around
    // it. The ChatGPT error below ends differently, with "before summarizing", which shows that
    // its own sentence is kept.
    EXPECT_EQ(orvaneErrorDescription(std::make_exception_ptr(AIProviderError::authenticationRequired("Google Gemini"))),
              "Connect Google Gemini in AI Settings before generating a result.");
    EXPECT_EQ(orvaneErrorDescription(std::make_exception_ptr(ChatGPTAccessCredentialError::notConnected())),
              "Connect ChatGPT in AI Settings before summarizing.");
}
