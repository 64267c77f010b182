/*
 * Drives the app model through copies, streamed answers, failures, deletion, loading and tab
 * selection, with scripted fakes in place of the generator, the history store and the clock. A
 * test acts, lets the event loop run with settle, and then reads the model; checks made before
 * settle prove that a change happens at once. A generation lives in a slot keyed by item and
 * action, while the trigger phase follows the latest copy and is left alone by manual generations
 * and retries. The hooks write to one log together with the slot's state at that moment, so a
 * single comparison checks both their order and their timing.
 */
#include "Services/OrvaneAppModel.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "Ports/KeychainError.h"
#include "Services/AppPreferencesStore.h"
#include "Services/ChatGPTAccessCredentialError.h"
#include "Support/CancellationError.h"
#include "Support/Wakeup.h"
#include "fake/InMemoryUserDefaults.h"
#include "fake/ManualClock.h"
#include "ScriptedGenerator.h"
#include "ScriptedHistoryStore.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The action is not a field of the metadata but follows from the prompt preferences. Their default
// counts as a summary, so a translation has to set its own preferences or its request would land
// in the summary slot.
OrvaneGenerationMetadata metadataFor(OrvaneAction action, std::string model = "model-a")
{
    OrvaneGenerationMetadata metadata{.providerIdentifier = "openRouter",
                                      .authMethodIdentifier = "apiKey",
                                      .modelIdentifier = std::move(model),
                                      .promptVersion = 5};
    if (action == OrvaneAction::translate) {
        metadata.promptVersion = 4;
        metadata.promptPreferences.value = TranslationPromptPreferences{.targetLanguage = "German"};
    }
    return metadata;
}

OrvaneOutput outputFor(OrvaneAction action, std::string text, double date)
{
    return OrvaneOutput{.text = std::move(text), .generationMetadata = metadataFor(action), .generatedAt = Date{date}};
}

// The id is random unless one is given. Tests pass one to collide with an item in memory or to fix
// the order of items with equal dates.
OrvaneHistoryItem storedItem(std::string text, double date, std::vector<OrvaneOutput> outputs = {},
                             std::optional<Uuid> id = std::nullopt)
{
    return OrvaneHistoryItem(id.value_or(Uuid::random()), std::move(text), CopyMetadata{}, std::move(outputs),
                             Date{date});
}

// The argument has to be a hexadecimal digit, because the parsed result is dereferenced directly.
// For example, 'A' gives an id of zeros ending in A.
Uuid fixedID(char last)
{
    return *Uuid::parse(std::string("00000000-0000-0000-0000-00000000000") + last);
}

OrvaneTriggerPhase processingPhase(OrvaneOutputKey key)
{
    return {OrvaneTriggerPhase::Processing{key}};
}
OrvaneTriggerPhase resultPhase(OrvaneOutputKey key)
{
    return {OrvaneTriggerPhase::Result{key}};
}
OrvaneTriggerPhase failurePhase(OrvaneOutputKey key)
{
    return {OrvaneTriggerPhase::Failure{key}};
}
OrvaneTriggerPhase idlePhase()
{
    return {OrvaneTriggerPhase::Idle{}};
}

class OrvaneAppModelTest : public testing::Test {
protected:
    ~OrvaneAppModelTest() override
    {
        // Lets every piece of work end before the model and the fakes go away.
        for (const auto& gate : {store.loadGate, store.saveGate}) {
            // A gate is null when the test never set one or has already dropped it.
            if (gate) {
                gate->resume();
            }
        }
        // A call still in mid-stream would otherwise wait for pieces that no longer come.
        for (const auto& call : generator.calls) {
            call->parent.cancel();
        }
        settle();
        // Released here rather than by member destruction, so that the settle after it can run
        // work that notices the missing model while the fakes still exist.
        model.reset();
        settle();
    }

    // Runs many turns because one finished step posts the next: a copy's save has to end before
    // its generation starts, and each of these takes turns of its own. The manual clock does not
    // move here, so text held back by time stays held back.
    static void settle()
    {
        for (int turn = 0; turn < 30; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    // Loading starts with the model, so the store's results, failures and gates must be set before
    // this call. With a load gate in place the load is still waiting when this returns. A second
    // call replaces the earlier model.
    void makeModel()
    {
        model = std::make_unique<OrvaneAppModel>(
            generator, store, OrvaneRequestFactory(preferences), clock,
            [] {
                // Used for generations the model starts by itself through show, select or a retry.
                // A copy brings its own invocation metadata to processNew.
                return OrvaneInvocationMetadata{.trigger = OrvaneTriggerSource::manual,
                                                .presentation = OrvanePresentation::notch};
            },
            [this](const OrvaneRequest& request) { hooks.push_back("started " + describe(request)); },
            [this](const OrvaneRequest& request, const OrvaneOutput& output) {
                // The slot is looked up when the hook runs, not when the log is compared, so the
                // entry records whether the hook came before the slot was removed.
                hooks.push_back("completed " + describe(request) + " \"" + output.text.str() + "\" " + slotState(request));
            },
            [this](const OrvaneRequest& request) {
                hooks.push_back("failed " + describe(request) + " " + slotState(request));
            },
            [this](const OrvaneHistoryItem& item, const OrvaneOutput& output) {
                // The item handed over already holds the new output, so a first result logs a
                // count of 1. The request is built with just the item id and the metadata because
                // slotState reads nothing else.
                hooks.push_back(
                    "output " + std::to_string(item.outputs().size()) + " \"" + output.text.str() + "\" "
                    + slotState(OrvaneRequest{.itemID = item.id(), .generationMetadata = output.generationMetadata}));
            },
            [this] { return now; });
        settle(); // the history load
    }

    // Starts a copy and lets its first save and its generation start.
    OrvaneOutputKey copy(std::string text, OrvaneAction action = OrvaneAction::summarize)
    {
        model->processNew(std::move(text), CopyMetadata{}, metadataFor(action),
                          OrvaneInvocationMetadata{.trigger = OrvaneTriggerSource::doubleCopy});
        settle();
        // Takes the front item as the new one, which holds while loaded items are older than the
        // copy. The text must not be blank, since the model adds no item for it and the history
        // could be empty here.
        return OrvaneOutputKey{model->history().front().id(), action};
    }

    static std::string describe(const OrvaneRequest& request)
    {
        return std::string(rawValue(request.generationMetadata.promptPreferences.action()));
    }

    // The slot's live state and the trigger phase at the moment a hook runs.
    std::string slotState(const OrvaneRequest& request) const
    {
        // Rebuilds the slot's key from the request. If an older copy finishes while a newer one
        // runs, the result is "[processing]" without the phase part, because the phase belongs to
        // the newer key.
        const OrvaneOutputKey key{request.itemID, request.generationMetadata.promptPreferences.action()};
        std::string state = "none";
        if (const auto entry = model->generationStates().find(key); entry != model->generationStates().end()) {
            state = std::holds_alternative<OrvaneGenerationState::Processing>(entry->second.value) ? "processing"
                                                                                                   : "failure";
        }
        const bool phaseIsProcessing = model->triggerPhase() == processingPhase(key);
        return "[" + state + (phaseIsProcessing ? ", phase processing]" : "]");
    }

    // An empty result means the slot neither runs nor has failed. A finished generation looks the
    // same as one never started, as its result is kept in the item.
    std::optional<OrvaneGenerationState> state(const OrvaneOutputKey& key) const
    {
        const auto entry = model->generationStates().find(key);
        if (entry == model->generationStates().end()) {
            return std::nullopt;
        }
        return entry->second;
    }

    // Tells two cases apart that tests rely on: an empty string is a running slot that has shown
    // no text yet, while nullopt is a missing or failed slot.
    std::optional<std::string> partialText(const OrvaneOutputKey& key) const
    {
        const auto current = state(key);
        if (!current) {
            return std::nullopt;
        }
        const auto* processing = std::get_if<OrvaneGenerationState::Processing>(&current->value);
        return processing ? std::optional(processing->partialText) : std::nullopt;
    }

    // Returns a reference into the model's own history, so tests look an item up afresh after each
    // change. A missing item throws, which fails the test instead of returning something made up.
    const OrvaneHistoryItem& item(const Uuid& id) const
    {
        for (const auto& candidate : model->history()) {
            if (candidate.id() == id) {
                return candidate;
            }
        }
        throw std::logic_error("no such item");
    }

    // The order matters, as members are destroyed from the bottom up: the preferences use the
    // defaults, and the model uses the members above it, so it has to stay last.
    InMemoryUserDefaults defaults;
    AppPreferencesStore preferences{defaults, [] { return OutputLanguagePreference::english; }};
    ScriptedGenerator generator;
    ScriptedHistoryStore store;
    ManualClock clock;
    // The model asks for this value each time it needs a date, so assigning it changes later
    // timestamps. It is independent of the clock, which paces the streamed text.
    Date now{1'800'000'000};
    std::vector<std::string> hooks;
    std::unique_ptr<OrvaneAppModel> model;
};

// MARK: a copy's generation

TEST_F(OrvaneAppModelTest, BlankCopyChangesNothing)
{
    makeModel();
    for (const std::string text : {"", " \n\t \r\n"}) {
        model->processNew(text, CopyMetadata{}, metadataFor(OrvaneAction::summarize), {});
        settle();
        EXPECT_TRUE(model->history().empty());
        EXPECT_EQ(model->selectedItemID(), std::nullopt);
        EXPECT_EQ(model->route(), OrvaneRoute::history);
        EXPECT_EQ(model->triggerPhase(), idlePhase());
        // Zero means that states and phase were not assigned even once, which is stricter than
        // finding them unchanged.
        EXPECT_EQ(model->compactActivityRevision(), 0u);
    }
    EXPECT_TRUE(generator.calls.empty());
    EXPECT_TRUE(store.saveAttempts.empty());
    EXPECT_TRUE(hooks.empty());
}

TEST_F(OrvaneAppModelTest, CopyIsSavedThenStreamedAtMostEvery80MillisecondsAndStoredAsReceived)
{
    makeModel();
    // Set before the copy so that its first save stops here, which lets the test look at the time
    // between the copy and the generation.
    store.saveGate = Wakeup::make();
    model->processNew("  Some text \n", CopyMetadata{}, metadataFor(OrvaneAction::translate),
                      OrvaneInvocationMetadata{.trigger = OrvaneTriggerSource::doubleCopy});

    // Before processNew returns: the item, the selection, the phase and the empty slot.
    ASSERT_EQ(model->history().size(), 1u);
    const OrvaneOutputKey key{model->history().front().id(), OrvaneAction::translate};
    EXPECT_EQ(model->history().front().sourceText(), "  Some text \n");
    EXPECT_EQ(model->history().front().createdAt(), now);
    EXPECT_EQ(model->selectedItemID(), key.itemID);
    EXPECT_EQ(model->selectedAction(), OrvaneAction::translate);
    EXPECT_EQ(model->route(), OrvaneRoute::detail);
    EXPECT_EQ(model->triggerPhase(), processingPhase(key));
    EXPECT_EQ(partialText(key), "");
    EXPECT_EQ(hooks, std::vector<std::string>{"started translate"});

    // The AI is asked only once the new item is saved.
    settle();
    EXPECT_TRUE(generator.calls.empty());
    store.saveGate->resume();
    // Dropped so that the final save further down finds no gate to wait at.
    store.saveGate.reset();
    settle();
    ASSERT_EQ(store.saveAttempts.size(), 1u);
    EXPECT_TRUE(store.saveAttempts[0].outputs().empty());
    ASSERT_EQ(generator.calls.size(), 1u);
    const auto& call = *generator.calls[0];
    EXPECT_EQ(call.request.sourceText, "  Some text \n");
    EXPECT_EQ(call.request.requestedAt, now);

    call.send("Hallo");
    settle();
    EXPECT_EQ(partialText(key), "Hallo");
    // The first piece was shown at once. Pieces arriving 30 ms later are held back, and at 30 + 50
    // = 80 ms both appear together in one update.
    clock.advance(30ms);
    generator.calls[0]->send(" Welt");
    generator.calls[0]->send("\n");
    settle();
    EXPECT_EQ(partialText(key), "Hallo");
    clock.advance(50ms);
    settle();
    EXPECT_EQ(partialText(key), "Hallo Welt\n");

    // Moved on before the end, so the check below shows that an output is dated when it finishes
    // (1'800'000'100) and not when it was requested (1'800'000'000).
    now = Date{1'800'000'100};
    generator.calls[0]->finish();
    settle();
    const auto output = model->history().front().output(OrvaneAction::translate);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->text, "Hallo Welt\n");
    EXPECT_EQ(output->generatedAt, now);
    EXPECT_EQ(output->generationMetadata, metadataFor(OrvaneAction::translate));
    ASSERT_EQ(store.saveAttempts.size(), 2u);
    // The second save holds the item with its output, the first one held it without.
    EXPECT_EQ(store.saveAttempts[1], model->history().front());
    // Both completion hooks run while the slot still shows processing.
    EXPECT_EQ(hooks, (std::vector<std::string>{"started translate",
                                               "completed translate \"Hallo Welt\n\" [processing, phase processing]",
                                               "output 1 \"Hallo Welt\n\" [processing, phase processing]"}));
    // After the hooks the slot goes away and the phase moves to the result. From then on the text
    // is found in the item alone.
    EXPECT_TRUE(model->generationStates().empty());
    EXPECT_EQ(model->triggerPhase(), resultPhase(key));
    EXPECT_EQ(model->historyPersistenceNotice(), std::nullopt);
}

TEST_F(OrvaneAppModelTest, AnAnswerCutShortIsStoredAndHandedOnAsAnyResultAndSaysWhy)
{
    // The notice is what the person is told, and stored is what the output keeps. A normal stop
    // leaves both empty, just as a missing reason does.
    struct Case {
        const char* name;
        std::optional<AIFinishReason> finishReason;
        std::optional<std::string> notice;
        std::optional<OrvaneFinishReason> stored;
    };
    const Case cases[] = {
        {"length limit", AIFinishReason{AIFinishReason::Length{}},
         "This answer was cut off at the model's length limit.", OrvaneFinishReason::length},
        {"filter or refusal", AIFinishReason{AIFinishReason::ContentFilter{}},
         "The provider stopped this answer early (content filter or refusal).", OrvaneFinishReason::contentFilter},
        {"a reason that cuts nothing", AIFinishReason{AIFinishReason::Stop{}}, std::nullopt, std::nullopt},
        {"no reason", std::nullopt, std::nullopt, std::nullopt},
    };
    makeModel();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::string> notices;
        auto subscription = model->cutShortAnswerNotice.observe([&](const std::optional<std::string>& notice) {
            // Assignments that clear the notice are skipped. Each sentence is recorded with the
            // slot's state, which shows whether it came before the phase changed to the result.
            if (notice) {
                notices.push_back(*notice + " " + slotState(generator.calls.back()->request));
            }
        });
        // One model serves the four cases, so the log has to start empty for the exact comparison
        // below.
        hooks.clear();
        const auto key = copy("Text");
        auto& call = *generator.calls.back();
        call.send("Half an ans");
        call.finish(testCase.finishReason);
        settle();

        ASSERT_TRUE(item(key.itemID).output(OrvaneAction::summarize));
        EXPECT_EQ(item(key.itemID).output(OrvaneAction::summarize)->text, "Half an ans");
        EXPECT_EQ(item(key.itemID).output(OrvaneAction::summarize)->finishReason, testCase.stored);
        EXPECT_EQ(store.saveAttempts.back(), item(key.itemID));
        EXPECT_EQ(hooks, (std::vector<std::string>{"started summarize",
                                                   "completed summarize \"Half an ans\" [processing, phase processing]",
                                                   "output 1 \"Half an ans\" [processing, phase processing]"}));
        EXPECT_EQ(model->triggerPhase(), resultPhase(key));
        // Told before the result is reported, so the panel opening on it keeps the notice.
        const auto expected = testCase.notice ? std::vector{*testCase.notice + " [processing, phase processing]"}
                                              : std::vector<std::string>{};
        EXPECT_EQ(notices, expected);
    }
}

// A case ends its stream either with an error or normally. A normal end counts as a failure when
// the pieces together hold nothing but whitespace.
struct FailureCase {
    std::string name;
    OrvaneAction action;
    std::vector<std::string> pieces;
    std::exception_ptr error; // none: the stream ends normally
    std::string message;
};

TEST_F(OrvaneAppModelTest, FailedGenerationReportsItsSentenceAndKeepsTheRequestForARetry)
{
    // Provider, sign-in and keyring errors bring sentences of their own. Other errors get the
    // general sentence for the action, even one that describes itself: "Socket closed." never
    // reaches the person. The action also picks the wording, such as "before summarizing".
    const std::vector<FailureCase> cases{
        {"missing key",
         OrvaneAction::summarize,
         {},
         std::make_exception_ptr(AIProviderError::authenticationRequired("OpenRouter")),
         "Connect OpenRouter in AI Settings before generating a result."},
        {"provider",
         OrvaneAction::translate,
         {"Part"},
         std::make_exception_ptr(AIProviderError::unreachable("Claude")),
         "Claude could not be reached. Check the connection and try again."},
        {"signed out",
         OrvaneAction::summarize,
         {},
         std::make_exception_ptr(ChatGPTAccessCredentialError::notConnected()),
         "Connect ChatGPT in AI Settings before summarizing."},
        {"a locked keyring",
         OrvaneAction::summarize,
         {},
         std::make_exception_ptr(KeychainError::locked()),
         "The keyring is locked. Unlock it to use your saved key."},
        {"a keyring that did not answer",
         OrvaneAction::translate,
         {},
         std::make_exception_ptr(KeychainError::unanswered(25)),
         "Keyring error: the keyring did not answer within 25 seconds."},
        {"other described",
         OrvaneAction::summarize,
         {},
         std::make_exception_ptr(DescribedError("Socket closed.")),
         "The summary could not be created."},
        {"other",
         OrvaneAction::translate,
         {},
         std::make_exception_ptr(std::runtime_error("boom")),
         "The translation could not be created."},
        {"blank summary",
         OrvaneAction::summarize,
         {" \n", "\t"},
         nullptr,
         "The AI returned an empty summary. Try again."},
        {"blank translation",
         OrvaneAction::translate,
         {"\n"},
         nullptr,
         "The AI returned an empty translation. Try again."},
    };
    makeModel();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        hooks.clear();
        // The store is shared by the cases, so saves are counted from here.
        const auto saves = store.saveAttempts.size();
        const auto key = copy("Text", testCase.action);
        auto& call = *generator.calls.back();
        for (const auto& piece : testCase.pieces) {
            call.send(piece);
        }
        if (testCase.error) {
            // The case holds an exception pointer, so it goes straight to the stream and the end
            // of the call is signalled separately.
            call.continuation->fail(testCase.error);
            call.ended->resume();
        } else {
            call.finish();
        }
        settle();

        const auto action = std::string(rawValue(testCase.action));
        EXPECT_EQ(hooks, (std::vector<std::string>{"started " + action,
                                                   "failed " + action + " [processing, phase processing]"}));
        // The failure keeps the exact request for a later retry. Text that had already arrived,
        // such as "Part", is not kept in it.
        EXPECT_EQ(state(key), (OrvaneGenerationState{OrvaneGenerationState::Failure{testCase.message, call.request}}));
        EXPECT_EQ(model->triggerPhase(), failurePhase(key));
        EXPECT_EQ(store.saveAttempts.size(), saves + 1); // the new item only
        EXPECT_TRUE(item(key.itemID).outputs().empty());
    }
}

// The index counts save attempts from zero: 0 is the save of the copied text, 1 the save with its
// result.
struct SaveFailureCase {
    std::size_t failingSave;
    std::string notice;
};

TEST_F(OrvaneAppModelTest, FailedSaveSetsANoticeAndTheResultStillArrives)
{
    const std::vector<SaveFailureCase> cases{
        {0, "The copied text is available here, but it could not be saved to history."},
        {1, "The result is visible, but it could not be saved to history."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.failingSave);
        // A fresh store counts its saves from zero again, so index 0 means the first save of this
        // case. It is assigned in place, before a new model is built on it.
        store = ScriptedHistoryStore();
        store.failingSaves = {testCase.failingSave};
        hooks.clear();
        makeModel();
        const auto key = copy("Text");
        // Only the copy's save has run by now, so the case that fails at index 1 must not show a
        // notice yet.
        EXPECT_EQ(model->historyPersistenceNotice().has_value(), testCase.failingSave == 0);
        generator.calls.back()->send("Summary");
        generator.calls.back()->finish();
        settle();

        // In the first case the second save succeeds, yet the notice about the first save still
        // stands.
        EXPECT_EQ(model->historyPersistenceNotice(), testCase.notice);
        EXPECT_EQ(store.saveAttempts.size(), 2u);
        EXPECT_EQ(model->triggerPhase(), resultPhase(key));
        EXPECT_EQ(item(key.itemID).output(OrvaneAction::summarize)->text, "Summary");
        EXPECT_EQ(hooks.size(), 3u); // started, completed, output
    }
}

// The two generations run side by side in separate slots, and the older one ends first. That must
// store its result without moving the phase, which already belongs to the newer copy.
TEST_F(OrvaneAppModelTest, TwoCopiesInARowBothCompleteAndThePhaseFollowsTheNewer)
{
    makeModel();
    const auto first = copy("First");
    const auto second = copy("Second");
    ASSERT_EQ(generator.calls.size(), 2u);
    EXPECT_EQ(model->history().front().id(), second.itemID);
    EXPECT_EQ(model->selectedItemID(), second.itemID);
    EXPECT_EQ(model->triggerPhase(), processingPhase(second));

    generator.calls[0]->send("One");
    generator.calls[0]->finish();
    settle();
    EXPECT_EQ(item(first.itemID).output(OrvaneAction::summarize)->text, "One");
    EXPECT_EQ(model->triggerPhase(), processingPhase(second));
    // The newer slot is untouched by the text that arrived for the older one.
    EXPECT_EQ(partialText(second), "");

    generator.calls[1]->send("Two");
    generator.calls[1]->finish();
    settle();
    EXPECT_EQ(item(second.itemID).output(OrvaneAction::summarize)->text, "Two");
    EXPECT_EQ(model->triggerPhase(), resultPhase(second));
    EXPECT_EQ(hooks, (std::vector<std::string>{
                         "started summarize", "started summarize", "completed summarize \"One\" [processing]",
                         "output 1 \"One\" [processing]", "completed summarize \"Two\" [processing, phase processing]",
                         "output 1 \"Two\" [processing, phase processing]"}));
    // Two saves for each copy: the new item, then the item with its result.
    EXPECT_EQ(store.saveAttempts.size(), 4u);
}

TEST_F(OrvaneAppModelTest, WorkOutlivingTheModelEndsQuietly)
{
    // The gate holds the load open for the whole test, so a copy is seen to work before the
    // history has arrived.
    store.loadGate = Wakeup::make();
    makeModel();
    copy("Text");
    generator.calls[0]->send("Summary");
    settle();

    // At this point a load is waiting and a generation is streaming. The lines below let each go
    // on without a model.
    model.reset();
    generator.calls[0]->send(" more");
    generator.calls[0]->finish();
    store.loadGate->resume();
    // Moves time far past the 80 ms step, so a text update still waiting would come due now.
    clock.advance(1s);
    settle();

    EXPECT_EQ(hooks, std::vector<std::string>{"started summarize"});
    // Just the save of the new item. The finished text has no model left to store it.
    EXPECT_EQ(store.saveAttempts.size(), 1u);
}

// MARK: deletion

TEST_F(OrvaneAppModelTest, DeletingAnItemStopsItsSlotsAtOnceAndItsGenerationHasNoFurtherEffect)
{
    makeModel();
    const auto translation = copy("Text", OrvaneAction::translate);
    // The failure stays in its slot, and the phase of the copy points at it. The manual summary
    // started next adds a second slot without moving that phase.
    generator.calls[0]->fail(AIProviderError::unreachable("OpenAI"));
    settle();
    model->select(OrvaneAction::summarize); // a manual summary, now streaming
    settle();
    ASSERT_EQ(generator.calls.size(), 2u);
    generator.calls[1]->send("Partial");
    settle();
    ASSERT_EQ(model->generationStates().size(), 2u);
    ASSERT_EQ(model->triggerPhase(), failurePhase(translation));
    hooks.clear();
    const auto saves = store.saveAttempts.size();
    const auto revision = model->compactActivityRevision();

    // The checks that follow come before any settle, so the slots, the history, the selection and
    // the phase have to change within this call.
    model->delete_(item(translation.itemID));

    EXPECT_EQ(model->compactActivityRevision() - revision, 3u); // two slots, then the phase
    EXPECT_TRUE(model->generationStates().empty());
    EXPECT_TRUE(model->history().empty());
    EXPECT_EQ(model->selectedItemID(), std::nullopt);
    EXPECT_EQ(model->route(), OrvaneRoute::history);
    EXPECT_EQ(model->triggerPhase(), idlePhase());
    EXPECT_TRUE(generator.calls[1]->wasCancelled());

    // Text arriving after the cancellation must not bring the slot back or reach a hook.
    generator.calls[1]->send(" more");
    settle();
    EXPECT_TRUE(hooks.empty());
    EXPECT_TRUE(model->generationStates().empty());
    EXPECT_EQ(model->triggerPhase(), idlePhase());
    EXPECT_EQ(store.saveAttempts.size(), saves);
    // The removal from the store runs on the event loop, which is why it is checked after settle.
    EXPECT_EQ(store.removals, std::vector<Uuid>{translation.itemID});
    EXPECT_EQ(model->historyPersistenceNotice(), std::nullopt);
}

TEST_F(OrvaneAppModelTest, DeletingDuringTheFinalSaveCallsNoHook)
{
    makeModel();
    const auto key = copy("Text");
    // Set after the copy, whose own save has already passed, so it stops the save of the result.
    store.saveGate = Wakeup::make();
    generator.calls[0]->send("Summary");
    generator.calls[0]->finish();
    settle();
    EXPECT_EQ(partialText(key), "Summary"); // the final save is still running

    // The item goes while its save is under way. Once the save returns, the model has to notice
    // this and skip the completion hooks, the phase change and the history.
    model->delete_(item(key.itemID));
    store.saveGate->resume();
    settle();

    EXPECT_EQ(hooks, std::vector<std::string>{"started summarize"});
    EXPECT_EQ(model->triggerPhase(), idlePhase());
    EXPECT_TRUE(model->history().empty());
}

TEST_F(OrvaneAppModelTest, DeletingAnotherItemLeavesSelectionAndPhaseAndAFailedRemovalSetsANotice)
{
    store.loadResult.items = {storedItem("Old", 1000, {outputFor(OrvaneAction::summarize, "Done", 1000)})};
    store.removeFails = true;
    makeModel();
    // A copy of the item, because the history changes when the next text is added.
    const auto old = model->history().front();
    const auto key = copy("New");
    const auto revision = model->compactActivityRevision();

    model->delete_(old);
    settle();

    // The deleted item has no slot and the phase points elsewhere, so neither may be assigned, not
    // even to an equal value.
    EXPECT_EQ(model->compactActivityRevision(), revision);
    EXPECT_EQ(model->selectedItemID(), key.itemID);
    EXPECT_EQ(model->route(), OrvaneRoute::detail);
    EXPECT_EQ(model->triggerPhase(), processingPhase(key));
    EXPECT_EQ(model->history().size(), 1u);
    // The item stays gone from the list although the store failed to delete it.
    EXPECT_EQ(model->historyPersistenceNotice(),
              "The history item was removed here, but its saved file could not be deleted.");
}

TEST_F(OrvaneAppModelTest, DeletingTheTriggeredResultReturnsThePhaseToIdle)
{
    makeModel();
    const auto key = copy("Text");
    generator.calls[0]->send("Summary");
    generator.calls[0]->finish();
    settle();
    ASSERT_EQ(model->triggerPhase(), resultPhase(key));

    // A finished result has no slot left, so here the phase alone ties the item to the panel. It
    // has to be reset in the same call, before events run.
    model->delete_(item(key.itemID));

    EXPECT_EQ(model->triggerPhase(), idlePhase());
}

// MARK: loading

TEST_F(OrvaneAppModelTest, LoadedHistoryIsMergedInHistoryOrderAndTheVersionInMemoryWins)
{
    store.loadGate = Wakeup::make();
    makeModel();
    // Places the copied item between the loaded ones, which are dated 3000 and 1000.
    now = Date{2000};
    const auto key = copy("In memory");
    // Shares its id with the copied item but has a later date and an output. If the version on
    // disk won, it would be listed first and would have a result.
    const auto sameID = storedItem("On disk", 5000, {outputFor(OrvaneAction::summarize, "Old", 5000)}, key.itemID);
    const auto tieB = storedItem("Tie B", 3000, {}, fixedID('B'));
    const auto tieA = storedItem("Tie A", 3000, {}, fixedID('A'));
    const auto older = storedItem("Older", 1000);
    // Given out of order on purpose. Newer dates come first and equal dates are ordered by id, so
    // the result is A and B at 3000, the copy at 2000 and the oldest at 1000.
    store.loadResult.items = {tieB, sameID, older, tieA};
    store.loadGate->resume();
    settle();

    std::vector<std::string> texts;
    for (const auto& loaded : model->history()) {
        texts.push_back(loaded.sourceText());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Tie A", "Tie B", "In memory", "Older"}));
    EXPECT_TRUE(item(key.itemID).outputs().empty());
    EXPECT_EQ(model->selectedItemID(), key.itemID);
    EXPECT_EQ(model->triggerPhase(), processingPhase(key));

    // The generation still completes into the item in memory.
    generator.calls[0]->send("New");
    generator.calls[0]->finish();
    settle();
    EXPECT_EQ(item(key.itemID).output(OrvaneAction::summarize)->text, "New");
}

// The count is what the store reports as set aside, and it picks the wording: none for 0, a
// sentence in the singular for 1, and the number itself for 3.
struct LoadCase {
    bool fails;
    std::int64_t quarantined;
    std::optional<std::string> notice;
};

TEST_F(OrvaneAppModelTest, LoadProblemsBecomeOneNotice)
{
    const std::vector<LoadCase> cases{
        {false, 0, std::nullopt},
        {false, 1, "One unreadable history item was preserved in quarantine."},
        {false, 3, "3 unreadable history items were preserved in quarantine."},
        {true, 0, "Saved history could not be loaded. New results can still be saved."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.quarantined);
        store = ScriptedHistoryStore();
        // The failing case has a readable item here as well, so its empty history shows that a
        // failed load contributes nothing.
        store.loadResult = {.items = {storedItem("Readable", 1000)}, .quarantinedItemCount = testCase.quarantined};
        store.loadFails = testCase.fails;
        makeModel();
        EXPECT_EQ(model->historyPersistenceNotice(), testCase.notice);
        EXPECT_EQ(model->history().size(), testCase.fails ? 0u : 1u);
    }
}

// MARK: selection

TEST_F(OrvaneAppModelTest, ShowPicksTheTabAndGeneratesOnlyAnEmptyOne)
{
    const auto summarized = storedItem("Summarized", 1000, {outputFor(OrvaneAction::summarize, "S", 1000)});
    const auto bare = storedItem("Bare", 900);
    store.loadResult.items = {summarized, bare};
    makeModel();
    // Changed after the model was built, to show that a request takes the preferences at the
    // moment it is made.
    preferences.provider.set(AIProvider::claude);

    // A stored output of another action wins over an empty preferred tab.
    model->show(summarized, OrvaneAction::translate);
    settle();
    EXPECT_EQ(model->selectedItemID(), summarized.id());
    EXPECT_EQ(model->selectedAction(), OrvaneAction::summarize);
    EXPECT_EQ(model->route(), OrvaneRoute::detail);
    EXPECT_TRUE(generator.calls.empty());

    // Nothing to show: a manual generation with the preferences of now.
    model->show(bare, OrvaneAction::translate);
    EXPECT_EQ(model->selectedAction(), OrvaneAction::translate);
    const OrvaneOutputKey translation{bare.id(), OrvaneAction::translate};
    // Checked before settle: the empty slot exists as soon as show returns, so the tab can show
    // progress before the generator is called.
    EXPECT_EQ(partialText(translation), "");
    settle();
    ASSERT_EQ(generator.calls.size(), 1u);
    const auto& request = generator.calls[0]->request;
    EXPECT_EQ(request.generationMetadata,
              OrvaneRequestFactory(preferences).generationMetadata(OrvaneAction::translate));
    EXPECT_EQ(request.generationMetadata.providerIdentifier, "claude");
    EXPECT_EQ(request.invocationMetadata.trigger, OrvaneTriggerSource::manual);
    EXPECT_EQ(request.sourceText, "Bare");
    EXPECT_EQ(request.requestedAt, now);
    // Opening an item by hand runs a generation but leaves the phase idle, as that belongs to
    // copies.
    EXPECT_EQ(model->triggerPhase(), idlePhase());

    // A generating slot of another action is shown instead of starting the preferred one.
    model->show(bare, OrvaneAction::summarize);
    settle();
    EXPECT_EQ(model->selectedAction(), OrvaneAction::translate);
    // Still the translation's call. Had the empty summary tab been opened, a second one would have
    // started.
    EXPECT_EQ(generator.calls.size(), 1u);

    // A failed preferred slot is shown as it is, and waits for a retry.
    generator.calls[0]->fail(std::runtime_error("boom"));
    settle();
    model->show(bare, OrvaneAction::translate);
    settle();
    EXPECT_EQ(model->selectedAction(), OrvaneAction::translate);
    // Reads the combined phase of a tab, where the failed slot shows as a failure because the item
    // has no stored output to show.
    EXPECT_TRUE(std::holds_alternative<OrvaneOutputPhase::Failure>(model->phase(bare, OrvaneAction::translate).value));
    EXPECT_EQ(generator.calls.size(), 1u);
    EXPECT_EQ(model->triggerPhase(), idlePhase());
}

TEST_F(OrvaneAppModelTest, SelectGeneratesOnlyAnIdleTab)
{
    const auto summarized = storedItem("Summarized", 1000, {outputFor(OrvaneAction::summarize, "S", 1000)});
    store.loadResult.items = {summarized};
    makeModel();

    model->select(OrvaneAction::translate); // nothing selected: only the tab changes
    settle();
    EXPECT_EQ(model->selectedAction(), OrvaneAction::translate);
    EXPECT_TRUE(generator.calls.empty());

    model->show(summarized, OrvaneAction::summarize);
    model->select(OrvaneAction::summarize); // stored output
    settle();
    EXPECT_TRUE(generator.calls.empty());

    model->select(OrvaneAction::translate); // idle
    model->select(OrvaneAction::summarize);
    // The three calls run without settle between them, so the first must occupy its slot at once
    // for this one to find it generating. Otherwise two translations would be requested.
    model->select(OrvaneAction::translate); // generating
    settle();
    ASSERT_EQ(generator.calls.size(), 1u);
    EXPECT_EQ(generator.calls[0]->request.generationMetadata.promptPreferences.action(), OrvaneAction::translate);
}

TEST_F(OrvaneAppModelTest, RetryUsesTheFailedAttemptsProviderAndModel)
{
    makeModel();
    const auto key = copy("Text");
    // Has no visible effect here; the count of two calls further down proves that it started
    // nothing.
    model->retrySelectedAction(); // still processing: nothing
    generator.calls[0]->fail(AIProviderError::rateLimited("OpenRouter", std::nullopt));
    settle();
    const auto failedRequest = generator.calls[0]->request;
    // Picks another provider before the retry, which must still use the one that failed.
    preferences.provider.set(AIProvider::gemini);
    now = Date{1'900'000'000};
    hooks.clear();

    model->retrySelectedAction();

    EXPECT_EQ(partialText(key), "");
    EXPECT_EQ(model->triggerPhase(), failurePhase(key)); // a retry never moves the phase
    settle();
    ASSERT_EQ(generator.calls.size(), 2u);
    // Everything is taken from the failed request except how it was started and when, so a changed
    // preference cannot slip in.
    auto expected = failedRequest;
    expected.invocationMetadata =
        OrvaneInvocationMetadata{.trigger = OrvaneTriggerSource::manual, .presentation = OrvanePresentation::notch};
    expected.requestedAt = now;
    EXPECT_EQ(generator.calls[1]->request, expected);
    EXPECT_EQ(store.saveAttempts.size(), 1u); // no new item to save

    generator.calls[1]->send("Summary");
    generator.calls[1]->finish();
    settle();
    // The retry succeeded, but the phase keeps pointing at the failure of the original copy. This
    // is also why the hook entries lack the phase part.
    EXPECT_EQ(model->triggerPhase(), failurePhase(key));
    EXPECT_EQ(item(key.itemID).output(OrvaneAction::summarize)->text, "Summary");
    EXPECT_EQ(hooks, (std::vector<std::string>{"started summarize", "completed summarize \"Summary\" [processing]",
                                               "output 1 \"Summary\" [processing]"}));
}

// MARK: derived state

TEST_F(OrvaneAppModelTest, DerivedStateOfTheCompactPanelAndTheTabs)
{
    makeModel();
    // Preparing comes before there is an item or a generator call, so the phase alone makes the
    // model count as active and names the action.
    model->beginPreparing(OrvaneAction::translate);
    EXPECT_EQ(model->selectedAction(), OrvaneAction::translate);
    EXPECT_EQ(model->selectedItemID(), std::nullopt);
    EXPECT_EQ(model->route(), OrvaneRoute::detail);
    EXPECT_TRUE(model->hasActiveGenerations());
    EXPECT_EQ(model->compactAction(), OrvaneAction::translate);

    // The phase is assigned directly here and below, to separate what comes from the phase from
    // what comes from the slots.
    model->triggerPhase = idlePhase();
    EXPECT_FALSE(model->hasActiveGenerations());
    EXPECT_EQ(model->compactAction(), std::nullopt);

    // Idle phase, a translation of one item and a summary of another generating.
    const auto translation = copy("One", OrvaneAction::translate);
    const auto summary = copy("Two", OrvaneAction::summarize);
    model->triggerPhase = idlePhase();
    EXPECT_TRUE(model->hasActiveGenerations());
    // With the phase idle the running slots decide, and here the summary of the newer item is
    // reported. Once the phase names a slot, as in the next lines, its action comes first.
    EXPECT_EQ(model->compactAction(), OrvaneAction::summarize);
    model->triggerPhase = processingPhase(translation);
    EXPECT_EQ(model->compactAction(), OrvaneAction::translate);

    // A stored summary and a failed translation of one item: both tabs.
    generator.calls[1]->send("Summary");
    generator.calls[1]->finish();
    generator.calls[0]->fail(std::runtime_error("boom"));
    settle();
    EXPECT_FALSE(model->hasActiveGenerations());
    model->show(item(summary.itemID), OrvaneAction::summarize);
    model->select(OrvaneAction::translate);
    settle();
    // The third call is the translation started by the select above. It fails, so the item has a
    // stored summary and a failed translation side by side.
    generator.calls[2]->fail(std::runtime_error("boom"));
    settle();
    const auto visible = model->visibleActionsByItem();
    // A tab counts as visible for a stored output and for a failed slot alike.
    EXPECT_EQ(visible.at(summary.itemID), (std::set{OrvaneAction::summarize, OrvaneAction::translate}));
    EXPECT_EQ(visible.at(translation.itemID), std::set{OrvaneAction::translate});
    EXPECT_EQ(visible.size(), 2u);
}

TEST_F(OrvaneAppModelTest, CompactActivityRevisionCountsEveryAssignmentOfStatesAndPhase)
{
    makeModel();
    std::vector<std::uint64_t> seenByObservers;
    // Records the revision as an observer sees it while the phase is being assigned.
    auto subscription = model->triggerPhase.observe(
        [&](const OrvaneTriggerPhase&) { seenByObservers.push_back(model->compactActivityRevision()); });

    // The phase is idle already, so these two assignments change no value and still count. The
    // observers see 0 and then 1, and the revision ends at 2.
    model->triggerPhase = idlePhase();
    model->triggerPhase = idlePhase();
    EXPECT_EQ(model->compactActivityRevision(), 2u);
    EXPECT_EQ(seenByObservers, (std::vector<std::uint64_t>{0, 1})); // raised after the observers ran

    copy("Text"); // the phase, then the slot's state
    // The copy adds two to the earlier two.
    EXPECT_EQ(model->compactActivityRevision(), 4u);
    generator.calls[0]->send("Summary");
    // A single piece was sent, so one text update comes before the end. With the slot's removal
    // and the phase that makes three more, 4 + 3 = 7.
    generator.calls[0]->finish();
    settle(); // one partial text, the slot's removal, the phase
    EXPECT_EQ(model->compactActivityRevision(), 7u);
}

} // namespace
