#pragma once

#include "OpenAICompatibleKit/ChatCompletionStreamEvent.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Turns the server-sent events of a chat-completions response into stream events. The
// body may be fed in pieces of any size, cut anywhere (inside a line, a CR LF pair or a
// multi-byte character): the events are the same as for the body fed whole. Never fails.
//
// A frame ends at the first LF LF or CR LF CR LF; nothing else ends one (not CR CR).
// Inside a frame, lines end at CR, LF or CR LF only: other Unicode line separators may
// stand unescaped inside a JSON string and stay part of the line. The payload is the
// "data:" lines (exact case, at the start of the line), each with the prefix removed
// and trimmed of white space and line breaks, joined by LF; other lines are ignored.
class ChatCompletionSSEDecoder {
public:
    // Appends `bytes` and returns the events of the frames completed by them, in order.
    // A frame without a payload gives no event.
    std::vector<ChatCompletionStreamEvent> feed(std::string_view bytes);

    // At the end of the body: takes what is left as the last frame and returns its
    // event, or none when it is empty or only white space and line breaks. Empties the
    // decoder.
    std::optional<ChatCompletionStreamEvent> flush();

private:
    // The bytes of the frame not yet complete.
    std::string buffer_;
    // Where the search for a frame separator resumes in `buffer_`: every line feed
    // before it has been ruled out, so feeding stays linear in the body's length.
    std::size_t scanOffset_ = 0;
};
