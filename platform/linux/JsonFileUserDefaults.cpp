#include "linux/JsonFileUserDefaults.h"

#include "Support/FileOperations.h"
#include "Support/FileSystemError.h"
#include "Support/JsonStyle.h"
#include "Support/Uuid.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDebug>
#include <QStandardPaths>

#include <cerrno>

namespace {

constexpr const char* dataTag = "$data";
constexpr int maximumArrayNesting = 256;

// Thrown inside the reader when the file is not a JSON object of valid UTF-8.
struct UnreadableDocument {};

bool isJsonWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipWhitespace(std::string_view text, std::size_t position)
{
    while (position < text.size() && isJsonWhitespace(text[position])) {
        ++position;
    }
    return position;
}

std::size_t endOfString(std::string_view text, std::size_t start)
{
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    throw UnreadableDocument{};
}

// The end of the JSON value that starts at `start`, found from its strings and
// brackets alone; parsing the value checks everything else.
std::size_t endOfValue(std::string_view text, std::size_t start)
{
    if (start >= text.size()) {
        throw UnreadableDocument{};
    }
    if (text[start] == '"') {
        return endOfString(text, start);
    }
    if (text[start] == '{' || text[start] == '[') {
        std::size_t depth = 0;
        for (std::size_t i = start; i < text.size();) {
            const char c = text[i];
            if (c == '"') {
                i = endOfString(text, i);
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
            ++i;
        }
        throw UnreadableDocument{};
    }
    std::size_t end = start;
    while (end < text.size() && !isJsonWhitespace(text[end])
           && std::string_view(",:{}[]\"").find(text[end]) == std::string_view::npos) {
        ++end;
    }
    if (end == start) {
        throw UnreadableDocument{};
    }
    return end;
}

// Whether `json` is valid JSON once every number in it is replaced by 0, so that a
// number beyond the range of a double is its only fault.
bool isJsonApartFromNumberRange(std::string_view json)
{
    std::string replaced;
    for (std::size_t i = 0; i < json.size();) {
        const char c = json[i];
        if (c == '"') {
            const auto end = endOfString(json, i);
            replaced.append(json.substr(i, end - i));
            i = end;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            while (i < json.size() && std::string_view("+-.eE0123456789").find(json[i]) != std::string_view::npos) {
                ++i;
            }
            replaced += '0';
        } else {
            replaced += c;
            ++i;
        }
    }
    return nlohmann::json::accept(replaced);
}

std::optional<UserDefaultsValue> dataFromJson(const nlohmann::json& object)
{
    const auto tag = object.find(dataTag);
    if (object.size() != 1 || tag == object.end() || !tag->is_string()) {
        return std::nullopt;
    }
    const auto& encoded = tag->get_ref<const std::string&>();
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size())), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
        return std::nullopt;
    }
    return UserDefaultsValue{UserDefaultsValue::Data{decoded.decoded.toStdString()}};
}

std::optional<UserDefaultsValue> valueFromJson(const nlohmann::json& json, int nesting = 0)
{
    using Type = nlohmann::json::value_t;
    switch (json.type()) {
    case Type::string:
        return UserDefaultsValue{json.get<std::string>()};
    case Type::boolean:
        return UserDefaultsValue{json.get<bool>()};
    case Type::number_integer:
    case Type::number_unsigned:
    case Type::number_float:
        return UserDefaultsValue{json.get<double>()};
    case Type::array: {
        if (nesting >= maximumArrayNesting) {
            return std::nullopt;
        }
        UserDefaultsValue::Array elements;
        elements.reserve(json.size());
        for (const auto& element : json) {
            auto value = valueFromJson(element, nesting + 1);
            if (!value) {
                return std::nullopt;
            }
            elements.push_back(std::move(*value));
        }
        return UserDefaultsValue{std::move(elements)};
    }
    case Type::object:
        return dataFromJson(json);
    default:
        return std::nullopt;
    }
}

nlohmann::json valueToJson(const UserDefaultsValue& value)
{
    if (const auto* data = std::get_if<UserDefaultsValue::Data>(&value.value)) {
        const auto bytes = QByteArray(data->bytes.data(), static_cast<qsizetype>(data->bytes.size()));
        return nlohmann::json{{dataTag, bytes.toBase64().toStdString()}};
    }
    if (const auto* array = std::get_if<UserDefaultsValue::Array>(&value.value)) {
        auto elements = nlohmann::json::array();
        for (const auto& element : *array) {
            elements.push_back(valueToJson(element));
        }
        return elements;
    }
    if (const auto* flag = std::get_if<bool>(&value.value)) {
        return *flag;
    }
    if (const auto* text = std::get_if<std::string>(&value.value)) {
        return *text;
    }
    return std::get<double>(value.value);
}

template <typename Member>
Member memberFromJson(std::string_view json)
{
    try {
        return Member{valueFromJson(nlohmann::json::parse(json)), std::string(json)};
    } catch (const nlohmann::json::out_of_range&) {
        if (isJsonApartFromNumberRange(json)) {
            return Member{std::nullopt, std::string(json)};
        }
    } catch (const nlohmann::json::exception&) {
    }
    throw UnreadableDocument{};
}

// The members of a document that must be one JSON object; the same key twice
// keeps the later value, as JSON readers commonly do.
template <typename Members>
Members membersFromDocument(std::string_view text)
{
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark)) {
        text.remove_prefix(byteOrderMark.size());
    }
    Members members;
    auto position = skipWhitespace(text, 0);
    if (position >= text.size() || text[position] != '{') {
        throw UnreadableDocument{};
    }
    position = skipWhitespace(text, position + 1);
    if (position < text.size() && text[position] == '}') {
        ++position;
    } else {
        for (;;) {
            if (position >= text.size() || text[position] != '"') {
                throw UnreadableDocument{};
            }
            const auto keyEnd = endOfString(text, position);
            std::string key;
            try {
                key = nlohmann::json::parse(text.substr(position, keyEnd - position)).get<std::string>();
            } catch (const nlohmann::json::exception&) {
                throw UnreadableDocument{};
            }
            position = skipWhitespace(text, keyEnd);
            if (position >= text.size() || text[position] != ':') {
                throw UnreadableDocument{};
            }
            const auto valueStart = skipWhitespace(text, position + 1);
            const auto valueEnd = endOfValue(text, valueStart);
            members.insert_or_assign(std::move(key),
                                     memberFromJson<typename Members::mapped_type>(
                                         text.substr(valueStart, valueEnd - valueStart)));
            position = skipWhitespace(text, valueEnd);
            if (position < text.size() && text[position] == ',') {
                position = skipWhitespace(text, position + 1);
                continue;
            }
            if (position < text.size() && text[position] == '}') {
                ++position;
                break;
            }
            throw UnreadableDocument{};
        }
    }
    if (skipWhitespace(text, position) != text.size()) {
        throw UnreadableDocument{};
    }
    return members;
}

} // namespace

JsonFileUserDefaults::JsonFileUserDefaults() : JsonFileUserDefaults(standardFile()) {}

JsonFileUserDefaults::JsonFileUserDefaults(std::filesystem::path file) : file_(std::filesystem::absolute(file))
{
    load();
}

std::filesystem::path JsonFileUserDefaults::standardFile()
{
    const auto configuration = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(configuration.toStdString()) / "org.orvane.Orvane" / "defaults.json";
}

std::optional<UserDefaultsValue> JsonFileUserDefaults::value(std::string_view key) const
{
    const auto member = members_.find(key);
    if (member == members_.end()) {
        return std::nullopt;
    }
    return member->second.value;
}

void JsonFileUserDefaults::remove(std::string_view key)
{
    const auto member = members_.find(key);
    if (member == members_.end()) {
        return;
    }
    members_.erase(member);
    write();
}

void JsonFileUserDefaults::store(std::string_view key, const UserDefaultsValue& value)
{
    Member member{value, compactSortedJson(valueToJson(value))};
    members_.insert_or_assign(std::string(key), std::move(member));
    write();
}

void JsonFileUserDefaults::load()
{
    std::string text;
    try {
        text = readFile(file_);
    } catch (const FileSystemError& error) {
        if (error.errorNumber() != ENOENT && error.errorNumber() != ENOTDIR) {
            moveUnreadableFileAside();
        }
        return;
    }
    try {
        members_ = membersFromDocument<decltype(members_)>(text);
    } catch (const UnreadableDocument&) {
        moveUnreadableFileAside();
    }
}

void JsonFileUserDefaults::moveUnreadableFileAside()
{
    auto aside = file_;
    aside += ".unreadable-" + Uuid::random().lowercaseString();
    if (renameWithoutReplacing(file_, aside)) {
        qWarning().noquote() << "The user defaults could not be read and were moved to" << QString::fromStdString(aside.string());
    } else {
        writesToFile_ = false;
        qWarning().noquote() << "The user defaults could not be read or moved aside; changes will not be saved to"
                             << QString::fromStdString(file_.string());
    }
}

void JsonFileUserDefaults::write() const
{
    if (!writesToFile_) {
        return;
    }
    std::string document = "{";
    for (const auto& [key, member] : members_) {
        if (document.size() > 1) {
            document += ',';
        }
        document += compactSortedJson(key);
        document += ':';
        document += member.json;
    }
    document += '}';
    try {
        ensureDirectory(file_.parent_path(), 0700);
        writeFileAtomically(file_, document, 0600);
    } catch (const FileSystemError& error) {
        qWarning().noquote() << "Could not save the user defaults:" << QString::fromStdString(error.description());
    }
}
