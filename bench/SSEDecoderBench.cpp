// Decoding event streams: about 1 MB of chat-completions chunk frames and of Responses
// delta frames with short deltas, as the providers stream them, fed in 16 KB reads, one
// byte at a time, line by line (as the clients feed them) and as one read holding every
// frame.

#include "ChatGPTAuthKit/ChatGPTResponsesSSEDecoder.h"
#include "OpenAICompatibleKit/ChatCompletionSSEDecoder.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// The builders test the size before adding a frame, so a body always ends on a whole frame and
// overshoots this size by less than one frame plus the closing frame.
constexpr std::size_t bodyBytes = 1 << 20;
// A read ends wherever 16,384 bytes fall, usually inside a frame, so the decoder has to carry an
// unfinished line into the next feed. A body slightly over 1 MB takes 64 full reads and one short
// one.
constexpr std::size_t readBytes = 16 * 1024;

// Each entry is pasted raw between JSON quotes, so it must already be valid JSON string content.
// The quoted word therefore reaches the body with its backslashes, and the line breaks arrive as
// the two-character JSON escape; a real line feed here would cut the data line in two.
const char* const deltas[] = {
    "The",        " quick",        " brown",          " fox",   ",",      " and",  " the", " caf\u00e9",
    " \u00fcber", " \u65e5\u672c", " \\\"quoted\\\"", "\\n\\n", " jumps", " over", " it",  ".",
};

// About 1 MB of frames, each a whole chunk with one short delta (some of them non-ASCII
// or escaped), ending with "[DONE]".
std::string chatCompletionsBody()
{
    std::string body;
    // The 16 deltas repeat in order: frame 0 and frame 16 both carry "The".
    for (std::size_t index = 0; body.size() < bodyBytes; ++index) {
        body += R"(data: {"id":"chatcmpl-AbCdEfGhIjKlMnOpQrStUvWxYz012","object":"chat.completion.chunk",)";
        body += R"("created":1718000000,"model":"gpt-4o-mini-2024-07-18","system_fingerprint":"fp_0f03d4f0ee",)";
        // This piece ends with the quote that opens the content string; the piece after the delta
        // closes it.
        body += R"("choices":[{"index":0,"delta":{"content":")";
        body += deltas[index % std::size(deltas)];
        body += R"("},"logprobs":null,"finish_reason":null}]})";
        // The empty line is what ends an event in an event stream; without it the next data line
        // would belong to the same event.
        body += "\n\n";
    }
    body += "data: [DONE]\n\n";
    return body;
}

// About 1 MB of Responses frames: an event line and a delta, ending with a completion;
// lines end with LF, or with CR LF as some servers send them.
std::string responsesBody(std::string_view lineEnd = "\n")
{
    std::string body;
    for (std::size_t index = 0; body.size() < bodyBytes; ++index) {
        body += "event: response.output_text.delta";
        body += lineEnd;
        // The sequence number is the frame's index, so frames grow by a byte when it gains a
        // digit, as from 9 to 10.
        body += R"(data: {"type":"response.output_text.delta","sequence_number":)" + std::to_string(index);
        body += R"(,"item_id":"msg_0a1b2c3d4e5f","output_index":0,"content_index":0,"delta":")";
        body += deltas[index % std::size(deltas)];
        body += "\"}";
        body += lineEnd;
        // The second line end makes the empty line that closes the event; with CR LF the frame
        // ends in CR LF CR LF.
        body += lineEnd;
    }
    body += "event: response.completed";
    body += lineEnd;
    body += R"(data: {"type":"response.completed","response":{"id":"resp_1","status":"completed"}})";
    body += lineEnd;
    body += lineEnd;
    return body;
}

// Feeds the body in pieces of `size` bytes to a new decoder in each iteration, so no state leaks
// from one pass to the next. `size` must be above zero, or the loop would never advance; a size
// beyond the body's length gives a single read.
template <typename Decoder>
void decodeInReads(benchmark::State& state, const std::string& body, std::size_t size)
{
    std::size_t events = 0;
    for (auto _ : state) {
        Decoder decoder;
        for (std::size_t start = 0; start < body.size(); start += size) {
            // substr on the view copies nothing and clips the last piece to what is left. Adding
            // up the event counts makes each feed's result used.
            events += decoder.feed(std::string_view(body).substr(start, size)).size();
        }
        // The flush belongs to the timed work, as the end of a stream does; its result is kept
        // from being optimized away.
        benchmark::DoNotOptimize(decoder.flush());
    }
    benchmark::DoNotOptimize(events);
    // Iterations times body length turns the time into bytes per second, which lets bodies of
    // slightly different lengths be compared.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

// Feeds one line at a time, its LF included, again with a new decoder for each pass.
template <typename Decoder>
void decodeLineByLine(benchmark::State& state, const std::string& body)
{
    std::size_t events = 0;
    for (auto _ : state) {
        Decoder decoder;
        for (std::size_t start = 0; start < body.size();) {
            // When no LF is left, find returns npos, the largest value, so min picks the last
            // index and the rest goes out as one piece. For "ab\ncd" the ends are min(2, 4) + 1 =
            // 3 and min(npos, 4) + 1 = 5. An empty body never enters the loop, so size() - 1
            // cannot wrap.
            const std::size_t end = std::min(body.find('\n', start), body.size() - 1) + 1;
            events += decoder.feed(std::string_view(body).substr(start, end - start)).size();
            start = end;
        }
        benchmark::DoNotOptimize(decoder.flush());
    }
    benchmark::DoNotOptimize(events);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_Decode16KBReads(benchmark::State& state)
{
    // The body is built as an argument, before the state loop starts the timer, and the temporary
    // lives until the call returns.
    decodeInReads<ChatCompletionSSEDecoder>(state, chatCompletionsBody(), readBytes);
}
BENCHMARK(BM_Decode16KBReads)->Unit(benchmark::kMillisecond);

void BM_DecodeByteAtATime(benchmark::State& state)
{
    // More than a million feeds per pass, so the cost of a call and of resuming a partial line
    // dominates.
    decodeInReads<ChatCompletionSSEDecoder>(state, chatCompletionsBody(), 1);
}
BENCHMARK(BM_DecodeByteAtATime)->Unit(benchmark::kMillisecond);

void BM_DecodeLineByLine(benchmark::State& state)
{
    decodeLineByLine<ChatCompletionSSEDecoder>(state, chatCompletionsBody());
}
BENCHMARK(BM_DecodeLineByLine)->Unit(benchmark::kMillisecond);

void BM_DecodeOneRead(benchmark::State& state)
{
    // Twice the target size is more than the body's small overshoot, so the first read takes
    // everything.
    decodeInReads<ChatCompletionSSEDecoder>(state, chatCompletionsBody(), bodyBytes * 2);
}
BENCHMARK(BM_DecodeOneRead)->Unit(benchmark::kMillisecond);

void BM_Responses16KBReads(benchmark::State& state)
{
    decodeInReads<ChatGPTResponsesSSEDecoder>(state, responsesBody(), readBytes);
}
BENCHMARK(BM_Responses16KBReads)->Unit(benchmark::kMillisecond);

void BM_ResponsesByteAtATime(benchmark::State& state)
{
    decodeInReads<ChatGPTResponsesSSEDecoder>(state, responsesBody(), 1);
}
BENCHMARK(BM_ResponsesByteAtATime)->Unit(benchmark::kMillisecond);

void BM_ResponsesLineByLine(benchmark::State& state)
{
    decodeLineByLine<ChatGPTResponsesSSEDecoder>(state, responsesBody());
}
BENCHMARK(BM_ResponsesLineByLine)->Unit(benchmark::kMillisecond);

void BM_ResponsesOneRead(benchmark::State& state)
{
    decodeInReads<ChatGPTResponsesSSEDecoder>(state, responsesBody(), bodyBytes * 2);
}
BENCHMARK(BM_ResponsesOneRead)->Unit(benchmark::kMillisecond);

} // namespace

void BM_ResponsesCRLFOneRead(benchmark::State& state)
{
    // The builder counts the CR bytes towards its size limit, so this body is no longer than the
    // LF one by more than a frame or so and twice the target still covers it.
    decodeInReads<ChatGPTResponsesSSEDecoder>(state, responsesBody("\r\n"), bodyBytes * 2);
}
BENCHMARK(BM_ResponsesCRLFOneRead)->Unit(benchmark::kMillisecond);

void BM_DecodeCRLFOneRead(benchmark::State& state)
{
    std::string body = chatCompletionsBody();
    std::string crlf;
    for (const char byte : body) {
        // Only real line feeds gain a CR; the escaped ones inside the deltas are a backslash and a
        // letter and stay as they are. The one-byte view points at the loop variable, which is
        // fine because += copies it at once.
        crlf += byte == '\n' ? std::string_view("\r\n") : std::string_view(&byte, 1);
    }
    // Adding a CR per LF can at most double a body that is itself under twice the target, so four
    // times the target always holds it in one read.
    decodeInReads<ChatCompletionSSEDecoder>(state, crlf, bodyBytes * 4);
}
BENCHMARK(BM_DecodeCRLFOneRead)->Unit(benchmark::kMillisecond);
