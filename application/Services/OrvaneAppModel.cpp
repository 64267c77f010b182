/*
 * Keeps the history, the selection and the trigger phase in published values and runs the
 * generations that fill them. A generation works on a slot named by item and action: start() gives
 * the slot a fresh token, runGeneration() streams into it, and finish() or fail() closes it if the
 * token still matches. Starting again replaces the token and deleting the item drops it, so an
 * overtaken run no longer changes the slot. The coroutines hold a plain pointer to the model and
 * ask the watcher after an await before they use it.
 */
#include "Services/OrvaneAppModel.h"

#include "AI/OrvaneErrorDescription.h"
#include "AI/OrvaneGenerationError.h"
#include "AIRuntimeKit/AIProviderError.h"
#include "OrvaneCore/StreamedTextCoalescer.h"
#include "Ports/KeychainError.h"
#include "Services/ChatGPTAccessCredentialError.h"
#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"
#include "Support/RawValue.h"
#include "Support/StartupTrace.h"
#include "Support/UnicodeText.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <utility>

namespace {

constexpr const char* firstSaveFailedNotice =
    "The copied text is available here, but it could not be saved to history.";
constexpr const char* finalSaveFailedNotice = "The result is visible, but it could not be saved to history.";
constexpr const char* loadFailedNotice = "Saved history could not be loaded. New results can still be saved.";
constexpr const char* removalFailedNotice =
    "The history item was removed here, but its saved file could not be deleted.";

// Keeps just the two reasons that mean a cut-short answer. Any other reason, like a missing one,
// becomes nullopt, and no notice is shown for it.
std::optional<OrvaneFinishReason> storedFinishReason(const std::optional<AIFinishReason>& finishReason)
{
    if (!finishReason) {
        return std::nullopt;
    }
    if (std::holds_alternative<AIFinishReason::Length>(finishReason->value)) {
        return OrvaneFinishReason::length;
    }
    if (std::holds_alternative<AIFinishReason::ContentFilter>(finishReason->value)) {
        return OrvaneFinishReason::contentFilter;
    }
    return std::nullopt;
}

std::string quarantineNotice(std::int64_t count)
{
    if (count == 1) {
        return "One unreadable history item was preserved in quarantine.";
    }
    return std::to_string(count) + " unreadable history items were preserved in quarantine.";
}

std::string fallbackFailureMessage(OrvaneAction action)
{
    return action == OrvaneAction::translate ? "The translation could not be created."
                                             : "The summary could not be created.";
}

// Decides how a failed run ends: cancelled clears the slot silently, described shows the error's
// own sentence, and other shows the general sentence for the action.
enum class FailureKind { cancelled, described, other };

// Only these errors carry a sentence meant for the person; anything else gets the
// action's general sentence.
FailureKind failureKind(const std::exception_ptr& failure)
{
    // Rethrowing is how the type inside an exception_ptr can be examined; the pointer must not be
    // null.
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        return FailureKind::cancelled;
    } catch (const ChatGPTAccessCredentialError&) {
        return FailureKind::described;
    } catch (const OrvaneGenerationError&) {
        return FailureKind::described;
    } catch (const AIProviderError&) {
        return FailureKind::described;
    } catch (const KeychainError&) {
        return FailureKind::described;
    } catch (...) {
        return FailureKind::other;
    }
}

// Returns a pointer into the given value, or null when it holds another case. The pointer is valid
// only as long as that value is neither replaced nor destroyed.
template <typename Case, typename Variant>
const Case* caseOf(const Variant& value)
{
    return std::get_if<Case>(&value.value);
}

} // namespace

OrvaneAppModel::OrvaneAppModel(OrvaneGenerating& generator, OrvaneHistoryStoring& historyStore,
                               OrvaneRequestFactory requestFactory, Clock& clock,
                               ManualInvocationMetadata manualInvocationMetadata, GenerationStarted generationStarted,
                               GenerationCompleted generationCompleted, GenerationFailed generationFailed,
                               OutputCompletion outputCompletion, std::function<Date()> now)
    : generator_(generator), historyStore_(historyStore), requestFactory_(requestFactory), clock_(clock),
      manualInvocationMetadata_(std::move(manualInvocationMetadata)), generationStarted_(std::move(generationStarted)),
      generationCompleted_(std::move(generationCompleted)), generationFailed_(std::move(generationFailed)),
      outputCompletion_(std::move(outputCompletion)), now_(std::move(now))
{
    // Any assignment to either value raises the revision, even one that assigns an equal value.
    generationStates.setAfterAssignment([this] { ++compactActivityRevision_; });
    triggerPhase.setAfterAssignment([this] { ++compactActivityRevision_; });
    // Comes last, once the members and the two hooks are in place.
    loadPersistedHistory();
}

// MARK: derived state

std::optional<OrvaneHistoryItem> OrvaneAppModel::selectedItem() const
{
    if (!selectedItemID()) {
        return std::nullopt;
    }
    // The selected id may no longer be in the history, in which case the result is empty. A found
    // item is returned as a copy.
    for (const auto& item : history()) {
        if (item.id() == *selectedItemID()) {
            return item;
        }
    }
    return std::nullopt;
}

bool OrvaneAppModel::hasActiveGenerations() const
{
    // While a request is being prepared there is no slot for it yet, so the phase has to be
    // checked separately.
    if (caseOf<OrvaneTriggerPhase::Preparing>(triggerPhase())) {
        return true;
    }
    return std::ranges::any_of(generationStates(), [](const auto& entry) {
        return caseOf<OrvaneGenerationState::Processing>(entry.second) != nullptr;
    });
}

// Picks the one action to show in a compact view. The trigger phase comes first, since it follows
// the latest request; other running generations count only when the phase names no action.
std::optional<OrvaneAction> OrvaneAppModel::compactAction() const
{
    if (const auto* preparing = caseOf<OrvaneTriggerPhase::Preparing>(triggerPhase())) {
        return preparing->action;
    }
    if (const auto* processing = caseOf<OrvaneTriggerPhase::Processing>(triggerPhase())) {
        return processing->key.action;
    }
    // Going through the actions on the outside makes their declared order decide, not the order of
    // the item ids in the map.
    for (const auto action : allCases<OrvaneAction>()) {
        for (const auto& [key, state] : generationStates()) {
            if (key.action == action && caseOf<OrvaneGenerationState::Processing>(state)) {
                return action;
            }
        }
    }
    return std::nullopt;
}

std::map<Uuid, std::set<OrvaneAction>> OrvaneAppModel::visibleActionsByItem() const
{
    std::map<Uuid, std::set<OrvaneAction>> actions;
    for (const auto& item : history()) {
        // Creates the entry even for an item without outputs, so each history item appears in the
        // result.
        auto& itemActions = actions[item.id()];
        for (const auto& output : item.outputs()) {
            itemActions.insert(output.action());
        }
    }
    // Failed slots count as well as running ones, so an action whose only attempt failed stays
    // visible.
    for (const auto& [key, state] : generationStates()) {
        actions[key.itemID].insert(key.action);
    }
    return actions;
}

std::string OrvaneAppModel::cutShortSentence(OrvaneFinishReason reason)
{
    switch (reason) {
    case OrvaneFinishReason::length: return "This answer was cut off at the model's length limit.";
    case OrvaneFinishReason::contentFilter:
        return "The provider stopped this answer early (content filter or refusal).";
    }
    return {};
}

// Compares the whole text, so a sentence that is reworded or has anything added is no longer
// recognised.
bool OrvaneAppModel::isCutShortSentence(std::string_view text)
{
    return std::ranges::any_of(allCases<OrvaneFinishReason>(),
                               [text](OrvaneFinishReason reason) { return cutShortSentence(reason) == text; });
}

// Applies to a stored output on the detail page. While the slot holds a running or failed attempt
// there is no notice, even if an earlier output was cut short.
std::optional<std::string> OrvaneAppModel::shownCutShortNotice() const
{
    // Asked at every streamed piece: looked up in place, nothing copied.
    if (route() != OrvaneRoute::detail || !selectedItemID()
        || generationStates().contains(OrvaneOutputKey{*selectedItemID(), selectedAction()})) {
        return std::nullopt;
    }
    const auto& items = history();
    const auto item =
        std::ranges::find_if(items, [&](const OrvaneHistoryItem& each) { return each.id() == *selectedItemID(); });
    if (item == items.end()) {
        return std::nullopt;
    }
    const auto& outputs = item->outputs();
    const auto output =
        std::ranges::find_if(outputs, [&](const OrvaneOutput& each) { return each.action() == selectedAction(); });
    if (output == outputs.end() || !output->finishReason) {
        return std::nullopt;
    }
    return cutShortSentence(*output->finishReason);
}

// The slot wins over the stored output: an item that already has a translation shows Processing
// while a new one runs, and the stored text again once the slot is cleared.
OrvaneOutputPhase OrvaneAppModel::phase(const OrvaneHistoryItem& item, OrvaneAction action) const
{
    const auto entry = generationStates().find(OrvaneOutputKey{item.id(), action});
    if (entry != generationStates().end()) {
        if (const auto* processing = caseOf<OrvaneGenerationState::Processing>(entry->second)) {
            return OrvaneOutputPhase{OrvaneOutputPhase::Processing{processing->request, processing->partialText}};
        }
        // A state is either Processing or Failure; std::get would throw for any further case, so a
        // new one must be handled here.
        const auto& failure = std::get<OrvaneGenerationState::Failure>(entry->second.value);
        return OrvaneOutputPhase{OrvaneOutputPhase::Failure{failure.message, failure.request}};
    }
    if (auto output = item.output(action)) {
        return OrvaneOutputPhase{OrvaneOutputPhase::Result{std::move(*output)}};
    }
    return OrvaneOutputPhase{OrvaneOutputPhase::Idle{}};
}

// MARK: operations

void OrvaneAppModel::processNew(std::string sourceText, CopyMetadata metadata,
                                OrvaneGenerationMetadata generationMetadata,
                                OrvaneInvocationMetadata invocationMetadata)
{
    // Trimming serves this test alone; the text is stored and sent with its whitespace.
    if (trimmingWhitespaceAndNewlines(sourceText).empty()) {
        return;
    }
    const auto id = Uuid::random();
    OrvaneRequest request{.itemID = id,
                          .sourceText = std::move(sourceText),
                          .metadata = std::move(metadata),
                          .generationMetadata = std::move(generationMetadata),
                          .invocationMetadata = invocationMetadata,
                          .requestedAt = now_()};
    // Built from the request before the request is moved into start(), and with the same time, so
    // item and request agree.
    OrvaneHistoryItem item(id, request.sourceText, request.metadata, {}, request.requestedAt);

    // The list is copied, changed and assigned back in one step, so observers do not see a
    // half-made change.
    auto items = history();
    items.insert(items.begin(), item);
    history = std::move(items);

    const OrvaneOutputKey key{id, action(request)};
    selectedItemID = id;
    selectedAction = key.action;
    route = OrvaneRoute::detail;
    // Set before start(), because finish() and fail() change the trigger phase only when it is
    // Processing with their own key.
    triggerPhase = OrvaneTriggerPhase{OrvaneTriggerPhase::Processing{key}};
    // Passing the item makes the run save it before asking for an answer.
    start(std::move(request), std::move(item));
}

void OrvaneAppModel::beginPreparing(OrvaneAction action)
{
    selectedAction = action;
    triggerPhase = OrvaneTriggerPhase{OrvaneTriggerPhase::Preparing{action}};
    // Nothing has been added to the history yet, so an earlier item must not stay selected beside
    // the preparing phase.
    selectedItemID = std::nullopt;
    route = OrvaneRoute::detail;
}

void OrvaneAppModel::show(OrvaneHistoryItem item, OrvaneAction preferredAction)
{
    selectedItemID = item.id();
    selectedAction = initialAction(item, preferredAction);
    route = OrvaneRoute::detail;
    const auto action = selectedAction();
    // Starts a generation only when there is nothing at all for this action. A running one is left
    // alone, a result is shown as it is, and a failure waits for retrySelectedAction().
    if (!caseOf<OrvaneOutputPhase::Idle>(phase(item, action))) {
        return;
    }
    // The item is not new, so there is nothing to save before the answer arrives.
    start(manualRequest(item, action), std::nullopt);
}

// Without a selected item this just records the action. Otherwise it follows the same rule as
// show(): an idle action starts, anything else is only displayed.
void OrvaneAppModel::select(OrvaneAction action)
{
    selectedAction = action;
    const auto item = selectedItem();
    if (!item) {
        return;
    }
    if (caseOf<OrvaneOutputPhase::Idle>(phase(*item, action))) {
        start(manualRequest(*item, action), std::nullopt);
    }
}

// Works on a failed slot alone; with no selection, no slot or a run in progress it does nothing.
void OrvaneAppModel::retrySelectedAction()
{
    if (!selectedItemID()) {
        return;
    }
    const auto entry = generationStates().find(OrvaneOutputKey{*selectedItemID(), selectedAction()});
    if (entry == generationStates().end()) {
        return;
    }
    const auto* failure = caseOf<OrvaneGenerationState::Failure>(entry->second);
    if (!failure) {
        return;
    }
    // The provider and model of the failed attempt, not the preferences of now.
    auto request = failure->request;
    // The request is a copy because start() replaces the states that `failure` points into. Only
    // the invocation data and the time are renewed.
    request.invocationMetadata = currentManualInvocationMetadata();
    request.requestedAt = now_();
    start(std::move(request), std::nullopt);
}

void OrvaneAppModel::delete_(const OrvaneHistoryItem& item)
{
    // Copied first, because the argument may refer to an element of the history that is replaced
    // below.
    const auto id = item.id();
    // The keys are collected before anything is cleared, since setGenerationState() replaces the
    // map this loop walks through.
    std::vector<OrvaneOutputKey> keys;
    for (const auto& [key, state] : generationStates()) {
        if (key.itemID == id) {
            keys.push_back(key);
        }
    }
    for (const auto& key : keys) {
        if (const auto task = generationTasks_.find(key); task != generationTasks_.end()) {
            task->second.cancel();
            generationTasks_.erase(key);
        }
        // Without its token the cancelled run fails isCurrent(), so it cannot bring the slot back
        // when it resumes.
        requestTokens_.erase(key);
        setGenerationState(key, std::nullopt);
    }

    auto items = history();
    std::erase_if(items, [&](const OrvaneHistoryItem& candidate) { return candidate.id() == id; });
    history = std::move(items);

    if (selectedItemID() == id) {
        selectedItemID = std::nullopt;
        route = OrvaneRoute::history;
    }

    // The phase is reset only when it names the deleted item. Idle and Preparing carry no key and
    // stay as they are.
    const auto& current = triggerPhase();
    std::optional<OrvaneOutputKey> phaseKey;
    if (const auto* processing = caseOf<OrvaneTriggerPhase::Processing>(current)) {
        phaseKey = processing->key;
    } else if (const auto* result = caseOf<OrvaneTriggerPhase::Result>(current)) {
        phaseKey = result->key;
    } else if (const auto* failure = caseOf<OrvaneTriggerPhase::Failure>(current)) {
        phaseKey = failure->key;
    }
    if (phaseKey && phaseKey->itemID == id) {
        triggerPhase = OrvaneTriggerPhase{OrvaneTriggerPhase::Idle{}};
    }

    // The store is passed by itself because the removal goes on even if the model is destroyed
    // first; the store therefore has to outlive the model.
    startDetached([model = this, watcher = lifetime_.watcher(), store = &historyStore_, id] {
        return runRemoval(model, watcher, store, id);
    });
}

// MARK: selection helpers

OrvaneAction OrvaneAppModel::initialAction(const OrvaneHistoryItem& item, OrvaneAction preferredAction) const
{
    // An existing output for the preferred action wins, then the most recent output of another
    // action.
    if (item.output(preferredAction)) {
        return preferredAction;
    }
    if (const auto latest = item.latestOutput()) {
        return latest->action();
    }
    // With no output at all, the slots decide. If the preferred action has none but another action
    // is running or has failed, that one is shown, so opening the item does not start a second
    // generation. With no slots the preferred action is kept.
    std::vector<OrvaneAction> live;
    for (const auto action : allCases<OrvaneAction>()) {
        if (generationStates().contains(OrvaneOutputKey{item.id(), action})) {
            live.push_back(action);
        }
    }
    if (!live.empty() && std::ranges::find(live, preferredAction) == live.end()) {
        return live.front();
    }
    return preferredAction;
}

OrvaneRequest OrvaneAppModel::manualRequest(const OrvaneHistoryItem& item, OrvaneAction action) const
{
    // Reuses the item's id, so the answer is added to the existing item, while the generation
    // settings are those the factory gives now.
    return OrvaneRequest{.itemID = item.id(),
                         .sourceText = item.sourceText(),
                         .metadata = item.metadata(),
                         .generationMetadata = requestFactory_.generationMetadata(action),
                         .invocationMetadata = currentManualInvocationMetadata(),
                         .requestedAt = now_()};
}

OrvaneInvocationMetadata OrvaneAppModel::currentManualInvocationMetadata() const
{
    if (manualInvocationMetadata_) {
        return manualInvocationMetadata_();
    }
    return OrvaneInvocationMetadata{.trigger = OrvaneTriggerSource::manual};
}

// MARK: generations

void OrvaneAppModel::start(OrvaneRequest request, std::optional<OrvaneHistoryItem> itemToPersist)
{
    const OrvaneOutputKey key{request.itemID, action(request)};
    // At most one run per slot is wanted, so an earlier one is told to stop. It may notice late,
    // which is why the token changes too.
    if (const auto task = generationTasks_.find(key); task != generationTasks_.end()) {
        task->second.cancel();
    }
    const auto token = Uuid::random();
    requestTokens_.insert_or_assign(key, token);
    // Shows the slot as running with empty text at once, also replacing an earlier failure.
    setGenerationState(key, OrvaneGenerationState{OrvaneGenerationState::Processing{request, std::string()}});
    // Has to come before the request is moved into the generation below.
    if (generationStarted_) {
        generationStarted_(request);
    }
    // The run gets one copy and generationTasks_ another, through which a restart or a deletion
    // cancels it.
    const CancellationToken cancellation;
    Generation generation{.key = key,
                          .token = token,
                          .cancellation = cancellation,
                          .request = std::move(request),
                          .itemToPersist = std::move(itemToPersist)};
    startDetached([model = this, watcher = lifetime_.watcher(), generation = std::move(generation)] {
        return runGeneration(model, watcher, generation);
    });
    generationTasks_.insert_or_assign(key, cancellation);
}

// False both for a missing key, as after finish(), fail() or a deletion, and for a different
// token. If run A holds token 1 and a retry stores token 2, A finds itself out of date when it
// resumes and leaves the slot alone.
bool OrvaneAppModel::isCurrent(const OrvaneOutputKey& key, const Uuid& token) const
{
    const auto entry = requestTokens_.find(key);
    return entry != requestTokens_.end() && entry->second == token;
}

// With no state the slot is removed. The map is assigned as a whole either way, which also raises
// the compact revision.
void OrvaneAppModel::setGenerationState(const OrvaneOutputKey& key, std::optional<OrvaneGenerationState> state)
{
    // The other slots' states are copied; the replaced one (its request and the text streamed
    // so far) is not.
    std::map<OrvaneOutputKey, OrvaneGenerationState> states;
    for (const auto& [slot, slotState] : generationStates()) {
        if (slot != key) {
            // The old map is walked in key order, so the end is the right hint and no search is
            // needed.
            states.emplace_hint(states.end(), slot, slotState);
        }
    }
    if (state) {
        states.insert_or_assign(key, std::move(*state));
    }
    generationStates = std::move(states);
}

// Returns the updated item for saving, or nothing when the item was deleted in the meantime.
std::optional<OrvaneHistoryItem> OrvaneAppModel::replaceOutput(const OrvaneOutput& output, const Uuid& itemID)
{
    auto items = history();
    const auto found = std::ranges::find_if(items, [&](const OrvaneHistoryItem& item) { return item.id() == itemID; });
    if (found == items.end()) {
        return std::nullopt;
    }
    // Kept as a separate copy because the sort moves elements, after which `found` may refer to
    // another item.
    auto updated = found->replacingOutput(output);
    *found = updated;
    sortHistory(items);
    history = std::move(items);
    return updated;
}

// Closes a slot for good: the token, the cancellation entry and the state go together, so phase()
// falls back to the stored output.
void OrvaneAppModel::finish(const OrvaneOutputKey& key, const Uuid& token, OrvaneTriggerPhase outcome)
{
    if (!isCurrent(key, token)) {
        return;
    }
    requestTokens_.erase(key);
    generationTasks_.erase(key);
    setGenerationState(key, std::nullopt);
    // The trigger phase may have moved on. If item A finishes after item B was started, the phase
    // names B's key and A leaves it unchanged.
    if (const auto* processing = caseOf<OrvaneTriggerPhase::Processing>(triggerPhase());
        processing && processing->key == key) {
        triggerPhase = std::move(outcome);
    }
}

// Does nothing when the slot was restarted or deleted, since the token no longer matches;
// otherwise the slot becomes idle without a message.
void OrvaneAppModel::clearCancelledState(const OrvaneOutputKey& key, const Uuid& token)
{
    finish(key, token, OrvaneTriggerPhase{OrvaneTriggerPhase::Idle{}});
}

// Unlike finish(), leaves a Failure in the slot with the whole request, which
// retrySelectedAction() needs to repeat the attempt with the same settings.
void OrvaneAppModel::fail(const OrvaneOutputKey& key, const Uuid& token, const OrvaneRequest& request,
                          const std::string& message)
{
    if (!isCurrent(key, token)) {
        return;
    }
    if (generationFailed_) {
        generationFailed_(request);
    }
    requestTokens_.erase(key);
    generationTasks_.erase(key);
    setGenerationState(key, OrvaneGenerationState{OrvaneGenerationState::Failure{message, request}});
    if (const auto* processing = caseOf<OrvaneTriggerPhase::Processing>(triggerPhase());
        processing && processing->key == key) {
        triggerPhase = OrvaneTriggerPhase{OrvaneTriggerPhase::Failure{key}};
    }
}

// Carries one generation from the first save to the stored answer: save a new item, stream the
// text, check it, put it into the history, save again and close the slot. Everything it needs
// after an await is held in its own frame.
QCoro::Task<> OrvaneAppModel::runGeneration(OrvaneAppModel* model, LifetimeGuard::Watcher watcher,
                                            Generation generation)
{
    if (!watcher.isAlive()) {
        co_return;
    }
    const auto key = generation.key;
    const auto token = generation.token;
    const auto cancellation = generation.cancellation;
    const auto request = std::move(generation.request);
    auto* const store = &model->historyStore_;

    // Passes the growing text on at intervals, so that not every streamed piece replaces the
    // published states. The callback may come later than the piece that caused it, so it checks
    // the watcher and the token itself.
    StreamedTextCoalescer coalescer(
        model->clock_, partialTextInterval, [model, watcher, key, token, request](std::string text) {
            if (watcher.isAlive() && model->isCurrent(key, token)) {
                model->setGenerationState(
                    key, OrvaneGenerationState{OrvaneGenerationState::Processing{request, std::move(text)}});
            }
        });

    // The coalescer holds the answer received so far.
    std::optional<AIFinishReason> finishReason;
    // The error is carried out of the catch block, so that the model is touched only after the
    // check that it still exists.
    std::exception_ptr failure;
    try {
        if (generation.itemToPersist) {
            cancellation.throwIfCancelled();
            const bool saved = co_await saveReportingSuccess(store, std::move(*generation.itemToPersist));
            if (!watcher.isAlive()) {
                co_return;
            }
            // A failed first save is reported but does not stop the generation; the item is still
            // in memory.
            if (!saved) {
                model->historyPersistenceNotice = std::string(firstSaveFailedNotice);
            }
        }
        // The answer is asked for only once the new item is saved.
        auto stream = model->generator_.generate(request, cancellation);
        while (true) {
            auto event = co_await stream.next();
            if (!watcher.isAlive()) {
                co_return;
            }
            if (!event) {
                break;
            }
            // Cancellation leaves the loop as an exception and is sorted out with the other
            // failures below.
            cancellation.throwIfCancelled();
            // Another run owns the slot now, so this one leaves without changing any state.
            if (!model->isCurrent(key, token)) {
                coalescer.cancel();
                co_return;
            }
            // Completion does not end the loop; the stream is read until it returns no event, and
            // a later Completed would replace the reason.
            if (const auto* completed = std::get_if<OrvaneGenerationEvent::Completed>(&event->value)) {
                finishReason = completed->finishReason;
                continue;
            }
            coalescer.append(std::get<OrvaneGenerationEvent::TextDelta>(event->value).text);
        }
        cancellation.throwIfCancelled();
        if (!model->isCurrent(key, token)) {
            coalescer.cancel();
            co_return;
        }
        // An answer of nothing but whitespace counts as a failure, so it never replaces an earlier
        // output.
        if (trimmingWhitespaceAndNewlines(coalescer.text()).empty()) {
            throw OrvaneGenerationError::emptyResponse(key.action);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!watcher.isAlive()) {
        co_return;
    }
    if (failure) {
        // All three ways go through the token check, so a failure in an overtaken run is dropped.
        switch (failureKind(failure)) {
        case FailureKind::cancelled: model->clearCancelledState(key, token); break;
        case FailureKind::described: model->fail(key, token, request, orvaneErrorDescription(failure)); break;
        case FailureKind::other: model->fail(key, token, request, fallbackFailureMessage(key.action)); break;
        }
        coalescer.cancel();
        co_return;
    }

    // The answer is stored exactly as received, with why it was cut short.
    const OrvaneOutput output{.text = coalescer.text(),
                              .generationMetadata = request.generationMetadata,
                              .generatedAt = model->now_(),
                              .finishReason = storedFinishReason(finishReason)};
    // No await lies between the last token check and this call, so the slot has not passed to
    // another run.
    const auto updated = model->replaceOutput(output, request.itemID);
    if (!updated) {
        coalescer.cancel();
        co_return;
    }
    // The slot stays Processing during this save, so phase() goes on reporting a running
    // generation although the history already holds the output.
    const bool saved = co_await saveReportingSuccess(store, *updated);
    if (!watcher.isAlive()) {
        co_return;
    }
    // The answer stays in memory and the generation still counts as completed; only the notice
    // tells of the failed save.
    if (!saved) {
        model->historyPersistenceNotice = std::string(finalSaveFailedNotice);
    }
    // Checked again because a restart or a deletion may have happened during the save. In that
    // case neither callback runs and the slot is left alone.
    if (model->isCurrent(key, token)) {
        if (model->generationCompleted_) {
            model->generationCompleted_(request, output);
        }
        if (model->outputCompletion_) {
            model->outputCompletion_(*updated, output);
        }
        if (output.finishReason) {
            model->cutShortAnswerNotice = cutShortSentence(*output.finishReason);
        }
        // Comes after the callbacks, so they run while the slot is still open.
        model->finish(key, token, OrvaneTriggerPhase{OrvaneTriggerPhase::Result{key}});
    }
    coalescer.cancel();
}

// Turns any exception, a cancellation included, into false, so a failed save cannot end the
// generation. The item is taken by value because it must last through the await.
QCoro::Task<bool> OrvaneAppModel::saveReportingSuccess(OrvaneHistoryStoring* store, OrvaneHistoryItem item)
{
    bool saved = true;
    try {
        co_await store->save(std::move(item));
    } catch (...) {
        saved = false;
    }
    co_return bool(saved);
}

// MARK: history

void OrvaneAppModel::sortHistory(std::vector<OrvaneHistoryItem>& items) const
{
    // The id texts are made once per item and not at each comparison.
    std::unordered_map<Uuid, std::string> idTexts;
    for (const auto& item : items) {
        idTexts.emplace(item.id(), item.id().uppercaseString());
    }
    // Newest first, with equal times ordered by id text so that the order does not depend on how
    // the list was filled. Of two items updated at the same moment, one whose id starts with 0A
    // comes before one starting with 1B.
    std::ranges::stable_sort(items, [&](const OrvaneHistoryItem& a, const OrvaneHistoryItem& b) {
        if (a.updatedAt() != b.updatedAt()) {
            return a.updatedAt() > b.updatedAt();
        }
        return idTexts.at(a.id()) < idTexts.at(b.id());
    });
}

void OrvaneAppModel::loadPersistedHistory()
{
    const CancellationToken cancellation;
    // Keeps a token with which the load can be cancelled; runHistoryLoad() then drops what it has
    // read.
    historyLoadTask_ = cancellation;
    startDetached([model = this, watcher = lifetime_.watcher(), store = &historyStore_, cancellation] {
        return runHistoryLoad(model, watcher, store, cancellation);
    });
}

QCoro::Task<> OrvaneAppModel::runHistoryLoad(OrvaneAppModel* model, LifetimeGuard::Watcher watcher,
                                             OrvaneHistoryStoring* store, CancellationToken cancellation)
{
    if (!watcher.isAlive()) {
        co_return;
    }
    // Stays empty after any failure other than a cancellation, which is how the notice below is
    // chosen.
    std::optional<OrvaneHistoryLoadResult> result;
    bool cancelled = false;
    try {
        result = co_await store->load();
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (...) {
    }
    // A cancelled load ends silently, without the notice that saved history could not be read.
    if (!watcher.isAlive() || cancelled) {
        co_return;
    }
    if (!result) {
        model->historyPersistenceNotice = std::string(loadFailedNotice);
        co_return;
    }
    // The load may have completed despite a cancellation; its items are then not merged.
    if (cancellation.isCancelled()) {
        co_return;
    }
    const StartupTrace::Step step("history merge");
    model->mergeLoadedHistory(std::move(result->items));
    // Quarantined items do not hold back the readable ones, which have already been merged.
    if (result->quarantinedItemCount > 0) {
        model->historyPersistenceNotice = quarantineNotice(result->quarantinedItemCount);
    }
}

void OrvaneAppModel::mergeLoadedHistory(std::vector<OrvaneHistoryItem> loadedItems)
{
    // What is in memory wins: it may hold a result produced while the load ran.
    auto items = history();
    std::set<Uuid> known;
    for (const auto& item : items) {
        known.insert(item.id());
    }
    for (auto& loaded : loadedItems) {
        // insert() reports false for an id already known, whether from memory or from an earlier
        // loaded item. With A and B in memory and B and C loaded, only C is added.
        if (known.insert(loaded.id()).second) {
            items.push_back(std::move(loaded));
        }
    }
    // Loaded items were appended at the end, so the whole list has to be sorted again.
    sortHistory(items);
    history = std::move(items);
}

QCoro::Task<> OrvaneAppModel::runRemoval(OrvaneAppModel* model, LifetimeGuard::Watcher watcher,
                                         OrvaneHistoryStoring* store, Uuid itemID)
{
    // The removal starts without asking the watcher, because it needs only the store.
    bool removed = true;
    try {
        co_await store->remove(itemID);
    } catch (...) {
        removed = false;
    }
    // The item is not put back after a failure; the person is told, provided the model still
    // exists to show it.
    if (!removed && watcher.isAlive()) {
        model->historyPersistenceNotice = std::string(removalFailedNotice);
    }
}
