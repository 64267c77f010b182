#pragma once

#include "ChatGPTAuthKit/ChatGPTResponsesEvent.h"
#include "Support/SSEFrameSplitter.h"

#include <optional>
#include <string_view>
#include <vector>

// Turns the server-sent events of a Responses answer into events. Text may be fed in
// pieces cut anywhere; the events are the same as for the text fed whole. Never fails:
// a frame without data, with data that is not JSON or without a string "type" gives
// no event. Frames and their data (the "data:" lines) are cut as SSEFrameSplitter says.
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
    SSEFrameSplitter frames_;
};
