#pragma once

#include "DoubleCopyKit/Pasteboard.h"
#include "Support/Wakeup.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A clipboard for tests: `publish` makes a new publication of the given types (in
// order) and bytes. Reads answer at once, or wait while `gate` is set until the test
// resumes it. Counts the reads it answered.
class FakePasteboard final : public Pasteboard {
public:
    using Contents = std::vector<std::pair<std::string, std::string>>;

    void publish(Contents contents)
    {
        contents_ = std::move(contents);
        ++changeCount_;
    }
    // Moves the change count without new contents (a publication nobody could read).
    void advanceChangeCount(std::int64_t by = 1) { changeCount_ += by; }

    std::int64_t changeCount() const override { return changeCount_; }
    std::string name() const override { return "CLIPBOARD"; }

    QCoro::Task<std::vector<std::string>> types() override
    {
        ++reads;
        co_await pass();
        std::vector<std::string> names;
        for (const auto& [type, bytes] : contents_) {
            names.push_back(type);
        }
        co_return names;
    }

    QCoro::Task<std::optional<std::string>> data(std::string type) override
    {
        ++reads;
        co_await pass();
        for (const auto& [declared, bytes] : contents_) {
            if (declared == type) {
                co_return std::optional<std::string>(bytes);
            }
        }
        co_return std::optional<std::string>();
    }

    // While set, every read waits until the test resumes it (a slow owner).
    std::shared_ptr<Wakeup> gate;
    int reads = 0;

private:
    QCoro::Task<> pass()
    {
        if (gate) {
            const auto waitingFor = gate;
            co_await waitingFor->wait();
        }
    }

    Contents contents_;
    std::int64_t changeCount_ = 0;
};
