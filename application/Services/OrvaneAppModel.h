#pragma once

#include "AI/OrvaneGenerating.h"
#include "Domain/OrvaneGenerationState.h"
#include "Domain/OrvaneInvocationMetadata.h"
#include "Domain/OrvaneOutputKey.h"
#include "Domain/OrvaneOutputPhase.h"
#include "Domain/OrvaneRequest.h"
#include "Domain/OrvaneRoute.h"
#include "Domain/OrvaneTriggerPhase.h"
#include "DoubleCopyKit/CopyMetadata.h"
#include "OrvaneCore/OrvaneAction.h"
#include "OrvaneCore/OrvaneGenerationMetadata.h"
#include "OrvaneCore/OrvaneHistoryItem.h"
#include "OrvaneCore/OrvaneHistoryStoring.h"
#include "OrvaneCore/OrvaneOutput.h"
#include "Services/OrvaneRequestFactory.h"
#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/Date.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"
#include "Support/Uuid.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The one result model: the history list, the selection, the live state of every
// result slot that is generating or has failed, and the trigger phase the compact panel
// reports. New copies come in through `processNew`; the views select, retry and delete.
//
// Each slot (an item and an action) runs at most one generation that counts: starting a
// slot again cancels its running generation and gives the slot a new request token, and
// only the generation holding the slot's current token may touch the slot's state, the
// item's output or the trigger phase. History-file problems become one sentence in
// `historyPersistenceNotice`, an answer the provider cut short one in
// `cutShortAnswerNotice`; nothing here reports an error otherwise.
//
// Main thread only. The generator, the history store and the clock must outlive the
// model and every generation it started; the model's own work ends quietly once the
// model is gone.
class OrvaneAppModel {
public:
    using ManualInvocationMetadata = std::function<OrvaneInvocationMetadata()>;
    using GenerationStarted = std::function<void(const OrvaneRequest&)>;
    using GenerationCompleted = std::function<void(const OrvaneRequest&, const OrvaneOutput&)>;
    using GenerationFailed = std::function<void(const OrvaneRequest&)>;
    using OutputCompletion = std::function<void(const OrvaneHistoryItem&, const OrvaneOutput&)>;

    // The streamed text reaches `generationStates` at most once per this interval.
    static constexpr Clock::Duration partialTextInterval = std::chrono::milliseconds(80);

    // Starts loading the saved history as its last step. `now` dates requests and outputs.
    OrvaneAppModel(OrvaneGenerating& generator, OrvaneHistoryStoring& historyStore, OrvaneRequestFactory requestFactory,
                   Clock& clock, ManualInvocationMetadata manualInvocationMetadata, GenerationStarted generationStarted,
                   GenerationCompleted generationCompleted, GenerationFailed generationFailed,
                   OutputCompletion outputCompletion, std::function<Date()> now = Date::now);
    OrvaneAppModel(const OrvaneAppModel&) = delete;
    OrvaneAppModel& operator=(const OrvaneAppModel&) = delete;

    // The panel page; the runtime and the views set it.
    Published<OrvaneRoute> route{OrvaneRoute::history};
    // Newest `updatedAt` first; of equal dates, by the upper-case text form of the id.
    Published<std::vector<OrvaneHistoryItem>> history;
    Published<std::optional<Uuid>> selectedItemID;
    Published<OrvaneAction> selectedAction{OrvaneAction::summarize};
    Published<std::map<OrvaneOutputKey, OrvaneGenerationState>> generationStates;
    // Callers may set it too.
    Published<OrvaneTriggerPhase> triggerPhase;
    // Every assignment is a new notice, also one repeating the last text.
    Published<std::optional<std::string>> historyPersistenceNotice;
    // Set, before the slot's result is reported, when an answer arrives that the provider cut
    // off at its length limit or stopped by a filter or refusal; the answer is stored as any
    // other. Every assignment is a new notice.
    Published<std::optional<std::string>> cutShortAnswerNotice;

    // Raised by one (wrapping) after every assignment of `generationStates` or
    // `triggerPhase`, whoever assigns, also of an unchanged value.
    std::uint64_t compactActivityRevision() const { return compactActivityRevision_; }

    std::optional<OrvaneHistoryItem> selectedItem() const;
    // True while content is being prepared or any slot is generating.
    bool hasActiveGenerations() const;
    // The action the compact panel shows: the one being prepared, else the triggered
    // slot's, else the first action (in case order) with a generating slot.
    std::optional<OrvaneAction> compactAction() const;
    // For every item: the actions of its stored outputs, plus those of its slots that
    // are generating or have failed.
    std::map<Uuid, std::set<OrvaneAction>> visibleActionsByItem() const;

    // A new copy: a blank text (only white space and newlines) is ignored; otherwise a new
    // item (with the text as given) is put first, selected and generated for the action
    // of `generationMetadata`, and the trigger phase follows it.
    void processNew(std::string sourceText, CopyMetadata metadata, OrvaneGenerationMetadata generationMetadata,
                    OrvaneInvocationMetadata invocationMetadata);
    // Copied files or an image are being turned into text for `action`.
    void beginPreparing(OrvaneAction action);
    // Opens an item on its best tab, and generates that tab with the current
    // preferences when it has nothing to show yet.
    void show(OrvaneHistoryItem item, OrvaneAction preferredAction);
    // What a slot shows: its live state, else its stored output, else idle.
    OrvaneOutputPhase phase(const OrvaneHistoryItem& item, OrvaneAction action) const;
    // The banner's sentence for an answer cut short for `reason`, as it arrives and when it is
    // shown again.
    static std::string cutShortSentence(OrvaneFinishReason reason);
    static bool isCutShortSentence(std::string_view text);
    // The sentence for the result the detail shows now (the selected item's tab) when its
    // stored answer was cut short; none otherwise.
    std::optional<std::string> shownCutShortNotice() const;
    // Switches the tab of the selected item, generating it when it has nothing to show.
    void select(OrvaneAction action);
    // Generates a failed selected slot again with the failed attempt's provider and model.
    void retrySelectedAction();
    // Removes the item from memory at once, stopping its generations, and its file in
    // the background.
    void delete_(const OrvaneHistoryItem& item);

private:
    struct Generation {
        OrvaneOutputKey key;
        Uuid token;
        CancellationToken cancellation;
        OrvaneRequest request;
        std::optional<OrvaneHistoryItem> itemToPersist;
    };

    static OrvaneAction action(const OrvaneRequest& request)
    {
        return request.generationMetadata.promptPreferences.action();
    }

    OrvaneAction initialAction(const OrvaneHistoryItem& item, OrvaneAction preferredAction) const;
    OrvaneRequest manualRequest(const OrvaneHistoryItem& item, OrvaneAction action) const;
    OrvaneInvocationMetadata currentManualInvocationMetadata() const;

    void start(OrvaneRequest request, std::optional<OrvaneHistoryItem> itemToPersist);
    bool isCurrent(const OrvaneOutputKey& key, const Uuid& token) const;
    void setGenerationState(const OrvaneOutputKey& key, std::optional<OrvaneGenerationState> state);
    std::optional<OrvaneHistoryItem> replaceOutput(const OrvaneOutput& output, const Uuid& itemID);
    void finish(const OrvaneOutputKey& key, const Uuid& token, OrvaneTriggerPhase outcome);
    void clearCancelledState(const OrvaneOutputKey& key, const Uuid& token);
    void fail(const OrvaneOutputKey& key, const Uuid& token, const OrvaneRequest& request, const std::string& message);
    void sortHistory(std::vector<OrvaneHistoryItem>& items) const;

    void loadPersistedHistory();
    void mergeLoadedHistory(std::vector<OrvaneHistoryItem> loadedItems);

    static QCoro::Task<> runGeneration(OrvaneAppModel* model, LifetimeGuard::Watcher watcher, Generation generation);
    static QCoro::Task<> runHistoryLoad(OrvaneAppModel* model, LifetimeGuard::Watcher watcher,
                                        OrvaneHistoryStoring* store, CancellationToken cancellation);
    static QCoro::Task<> runRemoval(OrvaneAppModel* model, LifetimeGuard::Watcher watcher, OrvaneHistoryStoring* store,
                                    Uuid itemID);
    // Saves without failing: false when the store refused.
    static QCoro::Task<bool> saveReportingSuccess(OrvaneHistoryStoring* store, OrvaneHistoryItem item);

    OrvaneGenerating& generator_;
    OrvaneHistoryStoring& historyStore_;
    OrvaneRequestFactory requestFactory_;
    Clock& clock_;
    ManualInvocationMetadata manualInvocationMetadata_;
    GenerationStarted generationStarted_;
    GenerationCompleted generationCompleted_;
    GenerationFailed generationFailed_;
    OutputCompletion outputCompletion_;
    std::function<Date()> now_;

    std::uint64_t compactActivityRevision_ = 0;
    // The current request token of each slot.
    std::map<OrvaneOutputKey, Uuid> requestTokens_;
    // Cancels the running generation of each slot.
    std::map<OrvaneOutputKey, CancellationToken> generationTasks_;
    // Cancels the history load; nothing does today.
    std::optional<CancellationToken> historyLoadTask_;
    LifetimeGuard lifetime_;
};
