#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

// Cuts a streamed response body into lines as the bytes arrive, scanning each byte
// once. A line is handed over with its terminator; the bytes are passed on untouched,
// so a character split between two network reads arrives whole.
class HTTPBodyLineSplitter {
public:
    enum class LineBreaks {
        lineFeed,                 // LF only (CR stays part of the line)
        carriageReturnOrLineFeed, // CR LF, LF or CR
    };

    explicit HTTPBodyLineSplitter(LineBreaks lineBreaks) : lineBreaks_(lineBreaks) {}

    // Hands each complete line, in order, to `line`, which returns false to stop.
    // Returns false when it stopped.
    template <typename Line>
    bool append(std::string_view bytes, Line line)
    {
        buffer_.append(bytes);
        std::size_t start = 0;
        while (true) {
            const auto end = lineEnd(start);
            if (end == std::string::npos) {
                break;
            }
            const std::string_view text(buffer_.data() + start, end - start);
            start = end;
            if (!line(text)) {
                return false;
            }
        }
        buffer_.erase(0, start);
        scanned_ = buffer_.size() - (pendingCarriageReturn() ? 1 : 0);
        return true;
    }

    // The rest at the end of the body: a line whose terminator is a final CR, and an
    // unterminated last line.
    template <typename Line>
    bool finish(Line line)
    {
        if (buffer_.empty()) {
            return true;
        }
        const std::string rest = std::exchange(buffer_, {});
        scanned_ = 0;
        return line(std::string_view(rest));
    }

private:
    // The end of the line starting at `start` (past its terminator), or npos when the
    // line is not complete yet.
    std::size_t lineEnd(std::size_t start) const
    {
        const std::size_t from = std::max(start, scanned_);
        if (lineBreaks_ == LineBreaks::lineFeed) {
            const auto lineFeed = buffer_.find('\n', from);
            return lineFeed == std::string::npos ? lineFeed : lineFeed + 1;
        }
        const auto found = buffer_.find_first_of("\r\n", from);
        if (found == std::string::npos) {
            return found;
        }
        if (buffer_[found] == '\n') {
            return found + 1;
        }
        if (found + 1 == buffer_.size()) {
            return std::string::npos; // a CR that may yet be followed by LF
        }
        return buffer_[found + 1] == '\n' ? found + 2 : found + 1;
    }

    bool pendingCarriageReturn() const
    {
        return lineBreaks_ == LineBreaks::carriageReturnOrLineFeed && !buffer_.empty() && buffer_.back() == '\r';
    }

    LineBreaks lineBreaks_;
    std::string buffer_;
    std::size_t scanned_ = 0;
};
