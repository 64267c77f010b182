#pragma once

#include "DoubleCopyKit/Pasteboard.h"
#include "Support/Wakeup.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A clipboard for tests: `publish` makes a new publication of the given types (in
// order) and bytes, announced at the given time. Every publication stays readable, as
// if read when it was announced, unless `publishUnreadable` made it; a type in
// `tooLargeTypes` reads as too large. Reads answer at once, or wait while `gate` is set
// until the test resumes it. Counts the reads it answered, and records which types were
// asked of which publication.
class FakePasteboard final : public Pasteboard {
public:
    using Contents = std::vector<std::pair<std::string, std::string>>;

    void publish(Contents contents, Clock::Instant announcedAt = {})
    {
        publications_[changeCount_ + 1] = Publication{.contents = std::move(contents), .announcedAt = announcedAt};
        advanceChangeCount();
    }
    // A publication whose owner answered nothing before it was replaced.
    void publishUnreadable(Clock::Instant announcedAt = {})
    {
        publications_[changeCount_ + 1] = Publication{.announcedAt = announcedAt, .readable = false};
        advanceChangeCount();
    }

    std::int64_t changeCount() const override { return changeCount_; }
    std::string name() const override { return "CLIPBOARD"; }

    QCoro::Task<std::vector<std::string>> types() override
    {
        auto types = co_await publishedTypes(changeCount_);
        co_return types ? std::vector<std::string>(std::move(*types)) : std::vector<std::string>();
    }

    QCoro::Task<std::optional<std::string>> data(std::string type) override
    {
        co_return co_await publishedData(changeCount_, std::move(type));
    }

    Subscription observeChangeCount(std::function<void(std::int64_t)> observer) override
    {
        const int id = nextObserverID_++;
        observers_.emplace(id, std::move(observer));
        return Subscription([this, id] { observers_.erase(id); });
    }

    std::optional<Clock::Instant> announcementTime(std::int64_t changeCount) const override
    {
        const auto found = publications_.find(changeCount);
        return found == publications_.end() ? std::nullopt : std::optional<Clock::Instant>(found->second.announcedAt);
    }

    QCoro::Task<std::optional<std::vector<std::string>>> publishedTypes(std::int64_t changeCount) override
    {
        ++reads;
        co_await pass();
        const auto found = publications_.find(changeCount);
        if (found == publications_.end() || !found->second.readable) {
            co_return std::optional<std::vector<std::string>>();
        }
        std::vector<std::string> names;
        for (const auto& [type, bytes] : found->second.contents) {
            names.push_back(type);
        }
        co_return std::optional<std::vector<std::string>>(std::move(names));
    }

    QCoro::Task<std::optional<std::string>> publishedData(std::int64_t changeCount, std::string type) override
    {
        ++reads;
        askedTypes.emplace_back(changeCount, type);
        co_await pass();
        const auto found = publications_.find(changeCount);
        if (found == publications_.end()) {
            co_return std::optional<std::string>();
        }
        for (const auto& [declared, bytes] : found->second.contents) {
            if (declared == type && !unreadableTypes.contains(type) && !tooLargeTypes.contains(type)
                && !unansweredChangeCounts.contains(changeCount)) {
                co_return std::optional<std::string>(bytes);
            }
        }
        co_return std::optional<std::string>();
    }

    void setTypesReadOnAnnouncement(TypeSelection selection) override
    {
        typesReadOnAnnouncement = std::move(selection);
    }
    void setDoubleCopyConfiguration(const DoubleCopyConfiguration& configuration) override
    {
        doubleCopyThreshold = configuration.doubleCopyThreshold();
    }
    bool namesOwners() const override { return ownersNamed; }
    bool publishedConcealed(std::int64_t changeCount) const override
    {
        return concealedChangeCounts.contains(changeCount);
    }
    bool publishedDataTooLarge(std::int64_t changeCount, const std::string& type) const override
    {
        return publications_.contains(changeCount) && tooLargeTypes.contains(type);
    }
    void releaseContents(std::int64_t throughChangeCount) override { releasedThrough = throughChangeCount; }

    // While set, every read waits until the test resumes it (a slow owner).
    std::shared_ptr<Wakeup> gate;
    int reads = 0;
    // Types every publication may declare but never gives.
    std::set<std::string> unreadableTypes;
    // Types every publication may declare but offers more of than a read takes.
    std::set<std::string> tooLargeTypes;
    // Publications the clipboard concealed as a secret's re-offer.
    std::set<std::int64_t> concealedChangeCounts;
    // Publications whose owners give none of their bytes.
    std::set<std::int64_t> unansweredChangeCounts;
    TypeSelection typesReadOnAnnouncement;
    double doubleCopyThreshold = 0;
    // False for a clipboard that tells no owners, as under Wayland.
    bool ownersNamed = true;
    std::int64_t releasedThrough = 0;
    // Every data read, by change count and type, in order.
    std::vector<std::pair<std::int64_t, std::string>> askedTypes;

private:
    struct Publication {
        Contents contents;
        Clock::Instant announcedAt;
        bool readable = true;
    };

    void advanceChangeCount()
    {
        const auto changeCount = changeCount_ + 1;
        for (const auto& [id, observer] : std::map(observers_)) {
            if (observers_.contains(id)) {
                observer(changeCount);
            }
        }
        changeCount_ = changeCount;
    }

    QCoro::Task<> pass()
    {
        if (gate) {
            const auto waitingFor = gate;
            co_await waitingFor->wait();
        }
    }

    std::map<std::int64_t, Publication> publications_;
    std::int64_t changeCount_ = 0;
    std::map<int, std::function<void(std::int64_t)>> observers_;
    int nextObserverID_ = 1;
};
