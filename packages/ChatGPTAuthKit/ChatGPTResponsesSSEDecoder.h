#pragma once

#include "ChatGPTAuthKit/ChatGPTResponsesEvent.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

// Turns the server-sent events of a Responses answer into events. Text may be fed in
// pieces cut anywhere; the events are the same as for the text fed whole. Never fails:
// a frame without data, with data that is not JSON or without a string "type" gives
// no event.
//
// A frame ends at the earlier of LF LF and CR LF CR LF. Inside a frame, lines end at
// CR, LF or CR LF only: other Unicode line separators may stand unescaped inside a
// JSON string and stay part of the line. The data is the "data:" lines (exact case, at
// the start of the line), each without the prefix and trimmed of white space and line
// breaks, joined by LF.
class ChatGPTResponsesSSEDecoder {
public:
    // Appends `text` and returns the events of the frames it completes, in order.
    std::vector<ChatGPTResponsesEvent> feed(std::string_view text);

    // At the end of the body: parses what is left as the last frame, unless it is only
    // white space and line breaks. Empties the decoder.
    std::optional<ChatGPTResponsesEvent> flush();

    // The event of one frame, or none.
    static std::optional<ChatGPTResponsesEvent> parseFrame(std::string_view frame);

private:
    std::string buffer_;
    // Where the search for a separator resumes: no separator starts before it.
    std::size_t scanOffset_ = 0;
};
