/*
 * Turns each history operation into a job for worker_, which runs the HistoryDirectory method of
 * the same name. Jobs capture the shared pointer by value instead of this, so the directory object
 * lives at least as long as a job that uses it.
 */
#include "OrvaneCore/FileOrvaneHistoryStore.h"

#include "OrvaneCore/HistoryDirectory.h"
#include "Support/StartupTrace.h"

FileOrvaneHistoryStore::FileOrvaneHistoryStore(std::filesystem::path directory)
    : FileOrvaneHistoryStore(std::move(directory), OrvaneHistoryRetentionPolicy{}, &Date::now)
{
}

FileOrvaneHistoryStore::FileOrvaneHistoryStore(std::filesystem::path directory,
                                               OrvaneHistoryRetentionPolicy retentionPolicy, Now now)
    : directory_(std::make_shared<const HistoryDirectory>(std::move(directory), retentionPolicy, std::move(now)))
{
}

FileOrvaneHistoryStore::~FileOrvaneHistoryStore() = default;

QCoro::Task<OrvaneHistoryLoadResult> FileOrvaneHistoryStore::load()
{
    return worker_.run([directory = directory_] {
        // The named object lives until load returns, so its scope covers pruning and renaming too.
        const StartupTrace::Step step("history read");
        return directory->load();
    });
}

QCoro::Task<> FileOrvaneHistoryStore::save(OrvaneHistoryItem item)
{
    return worker_.run([directory = directory_, item = std::move(item)] { directory->save(item); });
}

QCoro::Task<> FileOrvaneHistoryStore::remove(Uuid id)
{
    return worker_.run([directory = directory_, id] { directory->remove(id); });
}

QCoro::Task<> FileOrvaneHistoryStore::removeAll()
{
    return worker_.run([directory = directory_] { directory->removeAll(); });
}

const std::filesystem::path& FileOrvaneHistoryStore::directory() const
{
    // Needs no worker: the path belongs to a const object and is set at construction.
    return directory_->path();
}
