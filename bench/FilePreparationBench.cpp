// Preparing one copied text file of the largest accepted size (20 MiB): reading it on
// the worker, decoding it (UTF-8, or UTF-16 with its mark), trimming it and counting its
// characters as grapheme clusters. With the application's limits the file ends at the
// character limit, and counting stops there; with the character limit lifted the whole
// text is counted and labelled.

#include "Services/FileContentPreparationError.h"
#include "Services/FileContentPreparationService.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <limits>
#include <string>
#include <variant>

namespace {

constexpr std::size_t fileBytes = 20'971'520;

class DescribingImagePreparer : public ImagePreparing {
public:
    QCoro::Task<std::string> prepare(ImagePreparationRequest, CancellationToken) override
    {
        co_return std::string("An image.");
    }
};

// Mixed prose: ASCII with line breaks and some two- and three-byte characters.
const std::string lines[] = {
    "The deployment of /srv/app finished with \"status\": ok at 10:42.\n",
    "Die Größe der Datei überschreitet das Limit – bitte prüfen.\n",
    "Зустріч перенесено на четвер, потрібне підтвердження.\n",
    "\tstack: at main (src/app.cpp:42)\n",
};

// Whole lines up to the size, then spaces, so that no character is cut.
std::string utf8File()
{
    std::string bytes;
    bytes.reserve(fileBytes);
    for (std::size_t line = 0;; ++line) {
        const std::string& next = lines[line % std::size(lines)];
        if (bytes.size() + next.size() > fileBytes) {
            break;
        }
        bytes += next;
    }
    bytes.resize(fileBytes, ' ');
    return bytes;
}

std::string utf16LittleEndianFile()
{
    const QString text = QString::fromStdString(utf8File()).left(int(fileBytes / 2 - 1));
    std::string bytes = "\xFF\xFE";
    for (const QChar unit : text) {
        bytes.push_back(static_cast<char>(unit.unicode() & 0xFF));
        bytes.push_back(static_cast<char>(unit.unicode() >> 8));
    }
    return bytes;
}

// Runs a task to its end on the event loop; QCoro::waitFor never returns when the
// task throws, so the outcome is carried out by hand.
template <typename T>
QCoro::Task<> capturingOutcome(QCoro::Task<T> task, std::variant<std::monostate, T, std::exception_ptr>& outcome)
{
    try {
        outcome = co_await std::move(task);
    } catch (...) {
        outcome = std::current_exception();
    }
}

template <typename T>
T runToEnd(QCoro::Task<T>&& task)
{
    std::variant<std::monostate, T, std::exception_ptr> outcome;
    QCoro::waitFor(capturingOutcome<T>(std::move(task), outcome));
    if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
        std::rethrow_exception(*error);
    }
    return std::get<T>(std::move(outcome));
}

enum Limits : std::int64_t { applicationLimits, noCharacterLimit };

void prepareOneFile(benchmark::State& state, const std::string& bytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.txt"));
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
    const std::string url = QUrl::fromLocalFile(path).toString().toStdString();

    DescribingImagePreparer preparer;
    const std::int64_t maximumCharacters =
        state.range(0) == applicationLimits ? 200'000 : std::numeric_limits<std::int64_t>::max();
    FileContentPreparationService service(12, fileBytes, maximumCharacters, preparer,
                                          ImagePayloadPreprocessor::standard());
    std::size_t preparedBytes = 0;
    for (auto _ : state) {
        try {
            preparedBytes = runToEnd(service.prepareFiles({url}, OrvaneGenerationMetadata{}, {})).text.size();
        } catch (const FileContentPreparationError&) {
            preparedBytes = 0;
        }
        benchmark::DoNotOptimize(preparedBytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileBytes));
    state.counters["preparedBytes"] = double(preparedBytes);
}

void BM_PrepareUtf8TextFile(benchmark::State& state)
{
    static const std::string bytes = utf8File();
    prepareOneFile(state, bytes);
}
BENCHMARK(BM_PrepareUtf8TextFile)
    ->ArgName("noCharacterLimit")
    ->Arg(applicationLimits)
    ->Arg(noCharacterLimit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PrepareUtf16TextFile(benchmark::State& state)
{
    static const std::string bytes = utf16LittleEndianFile();
    prepareOneFile(state, bytes);
}
BENCHMARK(BM_PrepareUtf16TextFile)
    ->ArgName("noCharacterLimit")
    ->Arg(applicationLimits)
    ->Arg(noCharacterLimit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
