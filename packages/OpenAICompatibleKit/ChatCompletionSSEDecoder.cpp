#include "OpenAICompatibleKit/ChatCompletionSSEDecoder.h"

#include "Support/UnicodeText.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace {

using Event = ChatCompletionStreamEvent;

constexpr std::string_view dataPrefix = "data:";
constexpr std::string_view donePayload = "[DONE]";
constexpr std::string_view modelStoppedWithError = "The model stopped with an error.";

bool isAsciiWhitespaceOrNewline(char byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

bool isAscii(char byte)
{
    return static_cast<unsigned char>(byte) < 0x80;
}

// Appends `text` without the white space and line breaks at its ends. Most payloads
// end in ASCII, which is handled here; the full Unicode set is looked up only where an
// end is not ASCII.
void appendTrimmed(std::string& payload, std::string_view text)
{
    while (!text.empty() && isAsciiWhitespaceOrNewline(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isAsciiWhitespaceOrNewline(text.back())) {
        text.remove_suffix(1);
    }
    if (!text.empty() && (!isAscii(text.front()) || !isAscii(text.back()))) {
        payload += trimmingWhitespaceAndNewlines(text);
    } else {
        payload += text;
    }
}

// The payload of a frame: its "data:" lines joined by LF, or none without any.
std::optional<std::string> framePayload(std::string_view frame)
{
    std::optional<std::string> payload;
    std::size_t lineStart = 0;
    while (lineStart < frame.size()) {
        std::size_t lineEnd = frame.find_first_of("\r\n", lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = frame.size();
        }
        const std::string_view line = frame.substr(lineStart, lineEnd - lineStart);
        if (line.starts_with(dataPrefix)) {
            if (payload) {
                payload->push_back('\n');
            } else {
                payload.emplace();
            }
            appendTrimmed(*payload, line.substr(dataPrefix.size()));
        }
        lineStart = lineEnd + 1;
    }
    return payload;
}

// A member that is present and not null, or null.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// An optional member of the given type; a member of another type makes the chunk unreadable.
struct Mismatch {};

const nlohmann::json* optionalMember(const nlohmann::json& object, std::string_view key,
                                     bool (nlohmann::json::*hasType)() const noexcept)
{
    const auto* value = member(object, key);
    if (value && !(value->*hasType)()) {
        throw Mismatch{};
    }
    return value;
}

const std::string* optionalString(const nlohmann::json& object, std::string_view key)
{
    const auto* value = optionalMember(object, key, &nlohmann::json::is_string);
    return value ? value->get_ptr<const std::string*>() : nullptr;
}

// An error object's "message", checked.
const std::string* errorMessage(const nlohmann::json* error)
{
    return error ? optionalString(*error, "message") : nullptr;
}

struct Choice {
    const std::string* content = nullptr;
    const std::string* finishReason = nullptr;
    const std::string* errorMessage = nullptr;
};

// The event of a chunk, after checking every member it reads.
Event chunkEvent(const nlohmann::json& chunk)
{
    if (!chunk.is_object()) {
        return {Event::Ignored{}};
    }
    try {
        const auto* chunkError = optionalMember(chunk, "error", &nlohmann::json::is_object);
        const std::string* chunkErrorMessage = errorMessage(chunkError);
        std::vector<Choice> choices;
        if (const auto* array = optionalMember(chunk, "choices", &nlohmann::json::is_array)) {
            choices.reserve(array->size());
            for (const auto& element : *array) {
                if (!element.is_object()) {
                    throw Mismatch{};
                }
                Choice choice;
                if (const auto* delta = optionalMember(element, "delta", &nlohmann::json::is_object)) {
                    choice.content = optionalString(*delta, "content");
                }
                choice.finishReason = optionalString(element, "finish_reason");
                choice.errorMessage = errorMessage(optionalMember(element, "error", &nlohmann::json::is_object));
                choices.push_back(choice);
            }
        }

        if (chunkErrorMessage && !chunkErrorMessage->empty()) {
            return {Event::Failed{*chunkErrorMessage}};
        }
        for (const auto& choice : choices) {
            if (choice.finishReason && *choice.finishReason == "error") {
                return {Event::Failed{choice.errorMessage ? *choice.errorMessage : std::string(modelStoppedWithError)}};
            }
        }
        // Only the first choice that carries content counts, even when it is empty.
        for (const auto& choice : choices) {
            if (choice.content) {
                return choice.content->empty() ? Event{Event::Ignored{}} : Event{Event::TextDelta{*choice.content}};
            }
        }
        return {Event::Ignored{}};
    } catch (const Mismatch&) {
        return {Event::Ignored{}};
    }
}

std::optional<Event> frameEvent(std::string_view frame)
{
    const auto payload = framePayload(frame);
    if (!payload || payload->empty()) {
        return std::nullopt;
    }
    if (*payload == donePayload) {
        return Event{Event::Completed{}};
    }
    const auto chunk = nlohmann::json::parse(*payload, nullptr, /*allow_exceptions=*/false);
    if (chunk.is_discarded()) {
        return Event{Event::Ignored{}};
    }
    return chunkEvent(chunk);
}

} // namespace

std::vector<ChatCompletionStreamEvent> ChatCompletionSSEDecoder::feed(std::string_view bytes)
{
    buffer_.append(bytes);
    std::vector<Event> events;
    const char* data = buffer_.data();
    const std::size_t size = buffer_.size();
    std::size_t frameStart = 0;
    std::size_t position = scanOffset_;
    // Every frame separator holds a line feed that is followed by LF (LF LF) or that sits
    // in CR LF CR LF; each line feed is looked at once, or again only when the bytes
    // that decide it have not arrived yet.
    while (position < size) {
        const auto* found = static_cast<const char*>(std::memchr(data + position, '\n', size - position));
        if (!found) {
            position = size;
            break;
        }
        const std::size_t lineFeed = static_cast<std::size_t>(found - data);
        if (lineFeed + 1 == size) {
            position = lineFeed;
            break;
        }
        std::size_t separatorStart = 0;
        std::size_t separatorEnd = 0;
        const bool afterCarriageReturn = lineFeed > frameStart && data[lineFeed - 1] == '\r';
        if (data[lineFeed + 1] == '\n') {
            separatorStart = lineFeed;
            separatorEnd = lineFeed + 2;
        } else if (afterCarriageReturn && data[lineFeed + 1] == '\r') {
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
        if (auto event = frameEvent(std::string_view(data + frameStart, separatorStart - frameStart))) {
            events.push_back(std::move(*event));
        }
        frameStart = separatorEnd;
        position = separatorEnd;
    }
    buffer_.erase(0, frameStart);
    scanOffset_ = position - frameStart;
    return events;
}

std::optional<ChatCompletionStreamEvent> ChatCompletionSSEDecoder::flush()
{
    const std::string frame = std::move(buffer_);
    buffer_.clear();
    scanOffset_ = 0;
    if (trimmingWhitespaceAndNewlines(frame).empty()) {
        return std::nullopt;
    }
    return frameEvent(frame);
}
