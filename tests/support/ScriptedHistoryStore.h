#pragma once

#include "OrvaneCore/OrvaneHistoryStoring.h"
#include "Support/Wakeup.h"

#include <cstddef>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

// A history store in memory whose answers and failures the test scripts.
class ScriptedHistoryStore final : public OrvaneHistoryStoring {
public:
    OrvaneHistoryLoadResult loadResult;
    bool loadFails = false;
    // When set, load (or save) waits until the test resumes it.
    std::shared_ptr<Wakeup> loadGate;
    std::shared_ptr<Wakeup> saveGate;
    // Numbers (from 0) of the save attempts that fail.
    std::set<std::size_t> failingSaves;
    bool removeFails = false;

    std::vector<OrvaneHistoryItem> saveAttempts;
    std::vector<Uuid> removals;

    QCoro::Task<OrvaneHistoryLoadResult> load() override
    {
        if (const auto gate = loadGate) {
            co_await gate->wait();
        }
        if (loadFails) {
            throw std::runtime_error("unreadable folder");
        }
        co_return OrvaneHistoryLoadResult(loadResult);
    }

    QCoro::Task<> save(OrvaneHistoryItem item) override
    {
        if (const auto gate = saveGate) {
            co_await gate->wait();
        }
        saveAttempts.push_back(std::move(item));
        if (failingSaves.contains(saveAttempts.size() - 1)) {
            throw std::runtime_error("disk full");
        }
    }

    QCoro::Task<> remove(Uuid id) override
    {
        removals.push_back(id);
        if (removeFails) {
            throw std::runtime_error("read-only folder");
        }
        co_return;
    }

    QCoro::Task<> removeAll() override { co_return; }
};
