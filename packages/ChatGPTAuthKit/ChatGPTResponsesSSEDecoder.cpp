#include "ChatGPTAuthKit/ChatGPTResponsesSSEDecoder.h"

#include "Support/HTTPBodyLineSplitter.h"
#include "Support/UnicodeText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

using Event = ChatGPTResponsesEvent;

constexpr std::string_view dataPrefix = "data:";
constexpr std::string_view lineFeedSeparator = "\n\n";
constexpr std::string_view crlfSeparator = "\r\n\r\n";

std::string_view withoutLineBreak(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// The "data:" lines of a frame, trimmed and joined by LF.
std::string frameData(std::string_view frame)
{
    std::string data;
    bool first = true;
    const auto takeLine = [&](std::string_view line) {
        line = withoutLineBreak(line);
        if (line.starts_with(dataPrefix)) {
            if (!first) {
                data.push_back('\n');
            }
            first = false;
            data += trimmingWhitespaceAndNewlines(line.substr(dataPrefix.size()));
        }
        return true;
    };
    HTTPBodyLineSplitter lines(HTTPBodyLineSplitter::LineBreaks::carriageReturnOrLineFeed);
    lines.append(frame, takeLine);
    lines.finish(takeLine);
    return data;
}

// The value at the end of `path` when every step is an object and the last is a string.
const std::string* stringAt(const nlohmann::json& root, std::initializer_list<std::string_view> path)
{
    const nlohmann::json* value = &root;
    for (const auto key : path) {
        if (!value->is_object()) {
            return nullptr;
        }
        const auto found = value->find(key);
        if (found == value->end()) {
            return nullptr;
        }
        value = &*found;
    }
    return value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

std::string failureMessage(const nlohmann::json& event)
{
    if (const auto* message = stringAt(event, {"response", "error", "message"})) {
        return *message;
    }
    if (const auto* message = stringAt(event, {"error", "message"})) {
        return *message;
    }
    if (const auto* message = stringAt(event, {"message"})) {
        return *message;
    }
    if (const auto* reason = stringAt(event, {"response", "incomplete_details", "reason"})) {
        return "Incomplete response: " + *reason;
    }
    return "The request failed.";
}

} // namespace

std::optional<ChatGPTResponsesEvent> ChatGPTResponsesSSEDecoder::parseFrame(std::string_view frame)
{
    const std::string data = frameData(frame);
    if (data.empty()) {
        return std::nullopt;
    }
    if (data == "[DONE]") {
        return Event{Event::Completed{}};
    }
    const auto json = nlohmann::json::parse(data, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    const auto* type = stringAt(json, {"type"});
    if (!type) {
        return std::nullopt;
    }
    if (*type == "response.output_text.delta") {
        if (const auto* delta = stringAt(json, {"delta"})) {
            return Event{Event::OutputTextDelta{*delta}};
        }
        return Event{Event::Ignored{}};
    }
    if (*type == "response.completed") {
        const auto response = json.find("response");
        if (response != json.end() && response->is_object()) {
            return Event{Event::Completed{}};
        }
        return Event{Event::Failed{"ChatGPT returned an invalid completion event."}};
    }
    if (*type == "response.done") {
        return Event{Event::Completed{}};
    }
    if (*type == "response.failed" || *type == "response.incomplete" || *type == "error") {
        return Event{Event::Failed{failureMessage(json)}};
    }
    return Event{Event::Ignored{}};
}

std::vector<ChatGPTResponsesEvent> ChatGPTResponsesSSEDecoder::feed(std::string_view text)
{
    buffer_.append(text);
    std::vector<Event> events;
    std::size_t frameStart = 0;
    while (true) {
        const std::size_t from = std::max(frameStart, scanOffset_);
        const auto lineFeeds = buffer_.find(lineFeedSeparator, from);
        const auto crlfs = buffer_.find(crlfSeparator, from);
        const auto separator = std::min(lineFeeds, crlfs);
        if (separator == std::string::npos) {
            // A separator may still start in the last three bytes.
            scanOffset_ = std::max(frameStart, buffer_.size() - std::min<std::size_t>(buffer_.size(), 3));
            break;
        }
        const auto length = separator == crlfs ? crlfSeparator.size() : lineFeedSeparator.size();
        if (auto event = parseFrame(std::string_view(buffer_).substr(frameStart, separator - frameStart))) {
            events.push_back(std::move(*event));
        }
        frameStart = separator + length;
    }
    buffer_.erase(0, frameStart);
    scanOffset_ -= frameStart;
    return events;
}

std::optional<ChatGPTResponsesEvent> ChatGPTResponsesSSEDecoder::flush()
{
    const std::string rest = std::exchange(buffer_, {});
    scanOffset_ = 0;
    if (trimmingWhitespaceAndNewlines(rest).empty()) {
        return std::nullopt;
    }
    return parseFrame(rest);
}
