// Composing a summary prompt for a long copied text: the whole text is copied into the
// payload, escaped and checked as UTF-8 on every call.

#include "DoubleCopyKit/CopyMetadata.h"
#include "OrvaneCore/SummaryPromptComposer.h"
#include "OrvaneCore/SummaryPromptPreferences.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace {

constexpr std::size_t sourceCharacters = 200'000;

// Mixed prose: ASCII with line breaks, quotes, slashes and some two- and three-byte
// characters, so the writer's escaping and UTF-8 paths all take part. Counted in
// characters, not bytes.
std::string sourceText(std::size_t characters)
{
    static const std::string lines[] = {
        "The deployment of /srv/app finished with \"status\": ok at 10:42.\n",
        "Die Größe der Datei überschreitet das Limit – bitte prüfen.\n",
        "Зустріч перенесено на четвер, потрібне підтвердження.\n",
        "\tstack: at main (src/app.cpp:42)\n",
    };
    std::string text;
    std::size_t count = 0;
    for (std::size_t line = 0; count < characters; ++line) {
        for (const char byte : lines[line % std::size(lines)]) {
            const bool startsCharacter = (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
            if (startsCharacter && count == characters) {
                break;
            }
            count += startsCharacter ? 1 : 0;
            text.push_back(byte);
        }
    }
    return text;
}

void BM_ComposeSummaryOfLongText(benchmark::State& state)
{
    const std::string text = sourceText(sourceCharacters);
    const CopyMetadata metadata{
        .sourceApplication = CopySourceApplication{.bundleIdentifier = "org.gnome.TextEditor",
                                                   .localizedName = "Text Editor",
                                                   .resolution = CopySourceApplication::Resolution::inferredFrontmost},
        .contentType = CopiedContentType::text,
    };
    const SummaryPromptPreferences preferences{
        .length = SummaryPromptLength::long_, .language = "source", .additionalInstructions = "  Keep names.\n"};
    for (auto _ : state) {
        AITextPrompt prompt = SummaryPromptComposer::compose(text, metadata, preferences);
        benchmark::DoNotOptimize(prompt.input.data());
    }
    state.counters["sourceBytes"] = static_cast<double>(text.size());
}

BENCHMARK(BM_ComposeSummaryOfLongText)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace
