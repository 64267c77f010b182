#pragma once

#include "OrvaneCore/OrvaneHistoryRetentionPolicy.h"
#include "OrvaneCore/OrvaneHistoryStoring.h"
#include "Support/Date.h"
#include "Support/SerialWorker.h"

#include <filesystem>
#include <functional>
#include <memory>

class HistoryDirectory;

// The history on disk: one JSON document per item in one folder, named after the
// item's id, with unreadable files moved into its "Corrupt" subfolder. The folder is
// the state (nothing is cached), and every operation runs alone, in call order, on
// the store's own background thread.
class FileOrvaneHistoryStore final : public OrvaneHistoryStoring {
public:
    using Now = std::function<Date()>;

    // 500 items, 90 days, the system clock. Construction does not touch the disk.
    explicit FileOrvaneHistoryStore(std::filesystem::path directory);
    FileOrvaneHistoryStore(std::filesystem::path directory, OrvaneHistoryRetentionPolicy retentionPolicy, Now now);
    ~FileOrvaneHistoryStore() override;

    QCoro::Task<OrvaneHistoryLoadResult> load() override;
    QCoro::Task<> save(OrvaneHistoryItem item) override;
    QCoro::Task<> remove(Uuid id) override;
    QCoro::Task<> removeAll() override;

    const std::filesystem::path& directory() const;

private:
    std::shared_ptr<const HistoryDirectory> directory_;
    SerialWorker worker_;
};
