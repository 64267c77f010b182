#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// Cuts a server-sent event stream into frames as the text arrives, in pieces of any size
// cut anywhere (inside a line, a CR LF pair or a multi-byte character): the frames are
// the same as for the text fed whole, and each byte is looked at about once, however
// many frames one piece holds.
//
// A frame ends at the first LF LF or CR LF CR LF; nothing else ends one (not CR CR, not
// LF CR LF without a second CR). Inside a frame, lines end at CR, LF or CR LF only:
// other Unicode line separators may stand unescaped inside a JSON string and stay part
// of the line.
class SSEFrameSplitter {
public:
    // Appends `text` and hands each frame it completes, without its separator, to
    // `frame` in order.
    template <typename Frame>
    void append(std::string_view text, Frame frame)
    {
        buffer_.append(text);
        const char* data = buffer_.data();
        const std::size_t size = buffer_.size();
        std::size_t frameStart = 0;
        std::size_t position = scanOffset_;
        // Every separator holds a line feed that is followed by LF (LF LF) or that sits in
        // CR LF CR LF. Each line feed is looked at once, or again only when the bytes that
        // decide it have not arrived yet.
        while (position < size) {
            const auto* found = static_cast<const char*>(std::memchr(data + position, '\n', size - position));
            if (!found) {
                position = size;
                break;
            }
            const auto lineFeed = static_cast<std::size_t>(found - data);
            if (lineFeed + 1 == size) {
                position = lineFeed;
                break;
            }
            std::size_t separatorStart = 0;
            std::size_t separatorEnd = 0;
            if (data[lineFeed + 1] == '\n') {
                separatorStart = lineFeed;
                separatorEnd = lineFeed + 2;
            } else if (lineFeed > frameStart && data[lineFeed - 1] == '\r' && data[lineFeed + 1] == '\r') {
                if (lineFeed + 2 == size) {
                    position = lineFeed;
                    break;
                }
                if (data[lineFeed + 2] != '\n') {
                    position = lineFeed + 1;
                    continue;
                }
                separatorStart = lineFeed - 1;
                separatorEnd = lineFeed + 3;
            } else {
                position = lineFeed + 1;
                continue;
            }
            frame(std::string_view(data + frameStart, separatorStart - frameStart));
            frameStart = separatorEnd;
            position = separatorEnd;
        }
        buffer_.erase(0, frameStart);
        scanOffset_ = position - frameStart;
    }

    // At the end of the stream: what is left, untrimmed, as the last frame, or none when
    // it is empty or only white space and line breaks. Empties the splitter.
    std::optional<std::string> finish();

    // The data of a frame: its "data:" lines (exact case, at the start of the line), each
    // without the prefix and trimmed of white space and line breaks, joined by LF; none
    // when the frame has no such line. Other lines ("event:", "id:", comments) are ignored.
    static std::optional<std::string> data(std::string_view frame);

private:
    // The text of the frame not yet complete.
    std::string buffer_;
    // Where the search for a separator resumes in `buffer_`: every line feed before it
    // has been ruled out.
    std::size_t scanOffset_ = 0;
};
