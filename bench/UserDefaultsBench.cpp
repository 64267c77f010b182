// Main-thread cost of one preference change on the real preferences file, and how many
// times the file is replaced when a person drags a slider through 100 steps.

#include "linux/JsonFileUserDefaults.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// A document of the size the application keeps: about twenty preferences and the
// shell's three JSON documents.
void fillTypicalDocument(UserDefaults& defaults)
{
    for (int index = 0; index < 20; ++index) {
        defaults.set("orvane.bench.preference" + std::to_string(index),
                     UserDefaultsValue{"value " + std::to_string(index)});
    }
    for (const char* key : {"opentarrow.appearance.v1", "opentarrow.display.v1", "opentarrow.hotkey.v1"}) {
        defaults.set(key, UserDefaultsValue{UserDefaultsValue::Data{R"({"mode":"main","tint":"blue","keyCode":49})"}});
    }
}

// Counts the atomic replacements of `name` in `folder`: each one starts with a new
// temporary file ".<name>.XXXXXX.tmp" beside it. (Renames over one name are not
// counted: the kernel merges their events.)
class ReplacementCounter {
public:
    ReplacementCounter(const std::filesystem::path& folder, const std::string& name) : prefix_("." + name + ".")
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE) < 0) {
            throw std::runtime_error("inotify is not available");
        }
    }
    ~ReplacementCounter() { ::close(fd_); }

    int take()
    {
        int count = 0;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const auto length = ::read(fd_, buffer, sizeof buffer);
            if (length <= 0) {
                return count;
            }
            for (char* position = buffer; position < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(position);
                if (event->len > 0 && std::string_view(event->name).starts_with(prefix_)) {
                    ++count;
                }
                position += sizeof(inotify_event) + event->len;
            }
        }
    }

private:
    int fd_ = -1;
    std::string prefix_;
};

void BM_SetOneTextPreference(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::filesystem::path file = folder.filePath("defaults.json").toStdString();
    JsonFileUserDefaults defaults(file);
    fillTypicalDocument(defaults);
    // Instructions of a typical length, one keystroke different each time.
    std::string text = "Keep it short, use bullet points, and name the people and dates that matter. x";
    char last = 'a';
    for (auto _ : state) {
        text.back() = last = last == 'z' ? 'a' : static_cast<char>(last + 1);
        defaults.set("orvane.ai.summaryInstructions", UserDefaultsValue{text});
    }
}
BENCHMARK(BM_SetOneTextPreference)->Unit(benchmark::kMicrosecond);

// One iteration: a store opened on a typical document, 100 slider steps, then the
// store is closed (which waits for its last write).
void BM_HundredQuickChanges(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::filesystem::path file = folder.filePath("defaults.json").toStdString();
    {
        JsonFileUserDefaults defaults(file);
        fillTypicalDocument(defaults);
    }
    ReplacementCounter counter(file.parent_path(), "defaults.json");
    int replacements = 0;
    for (auto _ : state) {
        counter.take();
        {
            JsonFileUserDefaults defaults(file);
            for (int step = 0; step < 100; ++step) {
                defaults.set("orvane.appearance.resultFontSize", UserDefaultsValue{10.0 + step * 0.12});
            }
        }
        replacements += counter.take();
    }
    state.counters["fileWritesPer100Changes"] =
        benchmark::Counter(replacements / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HundredQuickChanges)->Unit(benchmark::kMillisecond);

} // namespace
