// Load and save timings of FileOrvaneHistoryStore with a full history (500 items),
// driven through its asynchronous interface as the application drives it.

#include "DoubleCopyKit/CopyMetadata.h"
#include "OrvaneCore/FileOrvaneHistoryStore.h"
#include "OrvaneCore/OrvaneGenerationMetadata.h"
#include "OrvaneCore/OrvaneHistoryItem.h"
#include "OrvaneCore/OrvaneOutput.h"
#include "OrvaneCore/PersistedOrvaneDocument.h"
#include "OrvaneCore/SummaryPromptPreferences.h"
#include "Support/Date.h"
#include "Support/Uuid.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t historyItemCount = 500;
constexpr std::size_t smallItemBytes = 2 * 1024;
constexpr std::size_t largeItemBytes = 50 * 1024;

// Plain ASCII prose, so every character is one byte in the file and none is escaped.
std::string filler(std::size_t length, std::size_t seed)
{
    static const std::string words = "the quick brown fox jumps over the lazy dog while seven wizards quietly box "
                                     "a jug of liquid vapour and the history keeps every copied paragraph safe ";
    std::string text;
    text.reserve(length);
    for (std::size_t offset = seed % words.size(); text.size() < length; offset = 0) {
        text.append(words, offset, length - text.size());
    }
    return text;
}

OrvaneHistoryItem makeItem(Uuid id, std::size_t sourceLength, std::size_t summaryLength, std::size_t seed, Date date)
{
    OrvaneGenerationMetadata generation{
        .providerIdentifier = "bench-provider",
        .authMethodIdentifier = "apiKey",
        .modelIdentifier = "bench-model-1",
        .promptVersion = 3,
        .promptPreferences = {SummaryPromptPreferences{
            .length = SummaryPromptLength::short_, .language = "source", .additionalInstructions = ""}},
    };
    CopyMetadata metadata{
        .sourceApplication = CopySourceApplication{.bundleIdentifier = "org.example.editor",
                                                   .localizedName = "Editor",
                                                   .resolution = CopySourceApplication::Resolution::inferredFrontmost},
        .contentType = CopiedContentType::text,
    };
    OrvaneOutput summary{
        .text = filler(summaryLength, seed * 7), .generationMetadata = generation, .generatedAt = date};
    return OrvaneHistoryItem(id, filler(sourceLength, seed), std::move(metadata), {std::move(summary)}, date);
}

// An item whose stored file is about `fileBytes` long: three quarters source text,
// one quarter summary, after the envelope and the fixed fields.
OrvaneHistoryItem makeSizedItem(std::size_t fileBytes, std::size_t seed, Date date)
{
    const Uuid id = Uuid::random();
    const std::size_t overhead = PersistedOrvaneDocument::encode(makeItem(id, 0, 0, seed, date)).size();
    if (overhead >= fileBytes) {
        throw std::logic_error("item size below the fixed fields of a history file");
    }
    const std::size_t text = fileBytes - overhead;
    const std::size_t summary = text / 4;
    return makeItem(id, text - summary, summary, seed, date);
}

// A folder holding a full history of items of one size, filled through the store the
// first time a benchmark asks for it and kept for the rest of the run.
struct FilledHistory {
    QTemporaryDir folder;
    std::vector<OrvaneHistoryItem> items;
    std::size_t averageFileBytes = 0;

    std::filesystem::path path() const { return folder.path().toStdString(); }
};

FilledHistory& filledHistory(std::size_t fileBytes)
{
    static std::map<std::size_t, std::unique_ptr<FilledHistory>> histories;
    auto& slot = histories[fileBytes];
    if (slot) {
        return *slot;
    }
    auto history = std::make_unique<FilledHistory>();
    if (!history->folder.isValid()) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    // Distinct, recent dates: a minute apart, all well inside the retention window.
    const Date start = Date::now().addingSeconds(-static_cast<double>(historyItemCount) * 60.0);
    FileOrvaneHistoryStore store(history->path());
    for (std::size_t index = 0; index < historyItemCount; ++index) {
        history->items.push_back(
            makeSizedItem(fileBytes, index, start.addingSeconds(static_cast<double>(index) * 60.0)));
        QCoro::waitFor(store.save(history->items.back()));
    }
    std::size_t totalBytes = 0;
    std::size_t fileCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(history->path())) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            totalBytes += entry.file_size();
            ++fileCount;
        }
    }
    if (fileCount != historyItemCount) {
        throw std::runtime_error("the filled history folder does not hold every item");
    }
    history->averageFileBytes = totalBytes / fileCount;
    slot = std::move(history);
    return *slot;
}

void checkLoaded(benchmark::State& state, const OrvaneHistoryLoadResult& result)
{
    if (result.items.size() != historyItemCount || result.quarantinedItemCount != 0) {
        state.SkipWithError("the load did not return the full history");
    }
}

void loadHistory(benchmark::State& state, std::size_t fileBytes)
{
    FilledHistory& history = filledHistory(fileBytes);
    FileOrvaneHistoryStore store(history.path());
    for (auto _ : state) {
        OrvaneHistoryLoadResult result = QCoro::waitFor(store.load());
        benchmark::DoNotOptimize(result.items.data());
        checkLoaded(state, result);
    }
    state.counters["items"] = static_cast<double>(historyItemCount);
    state.counters["fileBytes"] = static_cast<double>(history.averageFileBytes);
}

void BM_LoadSmallItems(benchmark::State& state)
{
    loadHistory(state, smallItemBytes);
}

void BM_LoadLargeItems(benchmark::State& state)
{
    loadHistory(state, largeItemBytes);
}

// Saving an item that is already stored: it replaces its own file, then the folder is
// listed and pruned, so the history stays at its full size.
void BM_SaveWithFullHistory(benchmark::State& state)
{
    FilledHistory& history = filledHistory(smallItemBytes);
    FileOrvaneHistoryStore store(history.path());
    std::size_t next = 0;
    for (auto _ : state) {
        QCoro::waitFor(store.save(history.items[next]));
        next = (next + 1) % history.items.size();
    }
    // Outside the timed loop: the history must still be whole after all those saves.
    checkLoaded(state, QCoro::waitFor(store.load()));
    state.counters["fileBytes"] = static_cast<double>(history.averageFileBytes);
}

// Wall-clock time: the work runs on the store's own thread, not the timing one.
constexpr int repetitions = 10;

BENCHMARK(BM_LoadSmallItems)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(repetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadLargeItems)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(repetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveWithFullHistory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(repetitions)
    ->ReportAggregatesOnly(true);

} // namespace
