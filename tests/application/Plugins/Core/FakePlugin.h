/*
 * Supplies the plug-in tests with a plug-in that records its saves in memory, and with a builder
 * for the executions to save. A test sets the public fields, has a coordinator call perform, and
 * then reads calls for what was started and saved for what finished. perform reads the fields when
 * it starts, so a change made while a save is held affects later saves only.
 */
#pragma once

#include "OrvaneCore/OrvaneHistoryItem.h"
#include "Plugins/Core/OrvanePluginModule.h"
#include "Support/CancellationError.h"
#include "Support/DescribedError.h"
#include "Support/Published.h"
#include "Support/Uuid.h"
#include "Support/Wakeup.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A plug-in whose saves a test holds, fails or lets through.
class FakePlugin final : public OrvanePluginModule {
public:
    FakePlugin(OrvanePluginID id, std::string name) : descriptor_{id, std::move(name), "summary", "action", "asset"} {}

    // The wakeup is shared between this record, the waiting coroutine and the cancel callback, so
    // it stays alive whichever of them goes last.
    struct Call {
        std::string text;
        std::shared_ptr<Wakeup> wakeup;
    };

    OrvanePluginState currentState{OrvanePluginState::Configured{"ready"}};
    bool automaticSave = true;
    // Each save waits until the test resumes its call's wakeup.
    bool holdsSaves = false;
    // When set, a save still goes through its hold, then throws this text and is not added to
    // saved.
    std::optional<std::string> failure;
    std::vector<Call> calls;
    std::vector<std::string> saved;

    const OrvanePluginDescriptor& descriptor() const override { return descriptor_; }
    OrvanePluginState state() const override { return currentState; }
    bool automaticallySavesResults() const override { return automaticSave; }
    void setAutomaticallySavesResults(bool enabled) override
    {
        // The signal carries no value and goes out before the flag changes, in keeping with
        // observeWillChange.
        willChange_ = std::monostate{};
        automaticSave = enabled;
    }
    OrvanePluginSettingsModule settingsModule() override
    {
        return {descriptor_.id, descriptor_, currentState, automaticSave, {}};
    }
    Subscription observeWillChange(std::function<void()> observer) override
    {
        return willChange_.observe([observer = std::move(observer)](const std::monostate&) { observer(); });
    }
    void announceChange() { willChange_ = std::monostate{}; }

    QCoro::Task<> perform(OrvanePluginExecution execution, CancellationToken token) override
    {
        auto wakeup = Wakeup::make();
        // Recorded before the hold and the failure, so saves that fail or are cancelled are
        // counted in calls as well.
        calls.push_back({execution.output.text, wakeup});
        // Copied before the wait: resetting failure while this save is held does not change how it
        // ends.
        const auto failureNow = failure;
        if (holdsSaves) {
            // The registration stays in scope across the wait below, so cancelling the token
            // during that time ends the wait.
            auto registration = token.onCancel([wakeup] { wakeup->cancel(); });
            co_await wakeup->wait();
        }
        if (failureNow) {
            throw DescribedError(*failureNow);
        }
        saved.push_back(execution.output.text);
    }

    // Resumes the oldest held save that has not ended.
    void resumeNext()
    {
        // Does nothing once every wakeup has finished, so a test may call it in a loop without
        // counting.
        for (auto& call : calls) {
            if (!call.wakeup->isFinished()) {
                call.wakeup->resume();
                return;
            }
        }
    }

private:
    OrvanePluginDescriptor descriptor_;
    Published<std::monostate> willChange_;
};

// With the default id, two calls with the same time and action describe the same result for a
// coordinator, even if their texts differ. Tests change generatedAt to get another one.
inline OrvanePluginExecution makeExecution(std::string text, double generatedAt = 1'700'000'000.5,
                                           OrvaneAction action = OrvaneAction::summarize,
                                           Uuid id = *Uuid::parse("3F2504E0-4F89-11D3-9A0C-0305E82C3301"))
{
    OrvaneOutput output;
    output.text = std::move(text);
    output.generatedAt = Date{generatedAt};
    if (action == OrvaneAction::translate) {
        // The kind of preferences held here stands for the action; left at its default, the output
        // counts as a summary.
        output.generationMetadata.promptPreferences.value = TranslationPromptPreferences{};
    }
    // The item takes a copy of the output, which is why the output itself can be moved on the next
    // line.
    OrvaneHistoryItem item(id, "source", CopyMetadata{}, {output}, Date{generatedAt});
    return OrvanePluginExecution{std::move(item), std::move(output)};
}
