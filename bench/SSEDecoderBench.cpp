// Decoding a chat-completions event stream: chunk frames with short deltas, as a
// provider streams them, fed in 16 KB reads and one byte at a time.

#include "OpenAICompatibleKit/ChatCompletionSSEDecoder.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t bodyBytes = 1 << 20;
constexpr std::size_t readBytes = 16 * 1024;

// About 1 MB of frames, each a whole chunk with one short delta (some of them non-ASCII
// or escaped), ending with "[DONE]".
std::string streamBody()
{
    static const char* const deltas[] = {
        "The",   " quick", " brown", " fox",    ",",         " and",  " the",     " caf\u00e9",
        " \u00fcber", " \u65e5\u672c", " \\\"quoted\\\"", "\\n\\n", " jumps", " over", " it", ".",
    };
    std::string body;
    for (std::size_t index = 0; body.size() < bodyBytes; ++index) {
        body += R"(data: {"id":"chatcmpl-AbCdEfGhIjKlMnOpQrStUvWxYz012","object":"chat.completion.chunk",)";
        body += R"("created":1718000000,"model":"gpt-4o-mini-2024-07-18","system_fingerprint":"fp_0f03d4f0ee",)";
        body += R"("choices":[{"index":0,"delta":{"content":")";
        body += deltas[index % std::size(deltas)];
        body += R"("},"logprobs":null,"finish_reason":null}]})";
        body += "\n\n";
    }
    body += "data: [DONE]\n\n";
    return body;
}

void BM_Decode16KBReads(benchmark::State& state)
{
    const std::string body = streamBody();
    std::size_t events = 0;
    for (auto _ : state) {
        ChatCompletionSSEDecoder decoder;
        for (std::size_t start = 0; start < body.size(); start += readBytes) {
            const auto read = std::string_view(body).substr(start, readBytes);
            events += decoder.feed(read).size();
        }
        benchmark::DoNotOptimize(decoder.flush());
    }
    benchmark::DoNotOptimize(events);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_Decode16KBReads)->Unit(benchmark::kMillisecond);

void BM_DecodeByteAtATime(benchmark::State& state)
{
    const std::string body = streamBody();
    std::size_t events = 0;
    for (auto _ : state) {
        ChatCompletionSSEDecoder decoder;
        for (std::size_t index = 0; index < body.size(); ++index) {
            events += decoder.feed(std::string_view(body).substr(index, 1)).size();
        }
        benchmark::DoNotOptimize(decoder.flush());
    }
    benchmark::DoNotOptimize(events);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DecodeByteAtATime)->Unit(benchmark::kMillisecond);

} // namespace
