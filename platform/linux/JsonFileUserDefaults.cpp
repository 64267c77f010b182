/*
 * Keeps user defaults in memory and mirrors them to one JSON file. Construction claims the file
 * for this process, reads it, then sets up the writer. A member pairs its decoded value with its
 * JSON text, so an entry that cannot be decoded is still written back as it was read. A change
 * rebuilds the whole document on the calling thread and hands it to one background thread. A file
 * that fails to read turns saving off; one that is not a JSON object is moved aside.
 */
#include "linux/JsonFileUserDefaults.h"

#include "Support/FileOperations.h"
#include "Support/FileSystemError.h"
#include "Support/JsonStyle.h"
#include "Support/Uuid.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDebug>
#include <QStandardPaths>
#include <QThreadPool>

#include <cerrno>
#include <mutex>
#include <set>
#include <stdexcept>

namespace {

// Binary data is stored as an object with this single member holding base64: the bytes 1 and 2
// become {"$data":"AQI="}.
constexpr const char* dataTag = "$data";
// Bounds the recursion of valueFromJson. 256 levels of arrays decode; one more leaves the member
// without a value, though its text is kept.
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

// Returns the position after the closing quote of the string that opens at `start`. A backslash
// skips the next character, so "a\"b" ends at 6, not at the inner quote. Scanning bytes works for
// UTF-8, whose multibyte sequences never contain a quote or backslash byte.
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
            // Strings are stepped over whole, so a bracket inside one does not change the depth.
            if (c == '"') {
                i = endOfString(text, i);
                continue;
            }
            // Both kinds of bracket share one count, which is enough because the document was
            // checked as JSON beforehand. For {"a":[1]} the depth runs 1, 2, 1, 0.
            if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
            ++i;
        }
        throw UnreadableDocument{};
    }
    // A number, true, false or null has no closing mark; it runs up to whitespace or a structural
    // character, so 12,"b" ends after the 2.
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

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether `token` follows JSON's grammar of a number, whatever its size.
bool isJsonNumber(std::string_view token)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const auto start = i;
        while (i < token.size() && isDigit(token[i])) {
            ++i;
        }
        return i > start;
    };
    if (i < token.size() && token[i] == '-') {
        ++i;
    }
    // A leading zero must stand alone before any fraction or exponent, so no further digits are
    // taken here.
    if (i < token.size() && token[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < token.size() && token[i] == '.') {
        ++i;
        if (!digits()) {
            return false;
        }
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
            ++i;
        }
        if (!digits()) {
            return false;
        }
    }
    // Leftover characters mean the token is no number: 012 stops after its zero, with i at 1 of 3.
    return i == token.size();
}

// Whether the whole document is JSON, a number beyond the range of a double
// counting as a number: the parser checks it once every well-formed number is
// replaced by 0. A NUL byte is never JSON, but the parser would take it for the end.
bool isJsonDocument(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos) {
        return false;
    }
    std::string checked;
    checked.reserve(text.size());
    try {
        for (std::size_t i = 0; i < text.size();) {
            const char c = text[i];
            if (c == '"') {
                // Strings are copied unchanged, so digits inside them stay and the parser still
                // checks their escapes and encoding.
                const auto end = endOfString(text, i);
                checked.append(text.substr(i, end - i));
                i = end;
            } else if (c == '-' || isDigit(c)) {
                const auto start = i;
                while (i < text.size() && std::string_view("+-.eE0123456789").find(text[i]) != std::string_view::npos) {
                    ++i;
                }
                const auto token = text.substr(start, i - start);
                // {"a":1e999} is checked as {"a":0}, while a malformed 01 is passed on as it
                // stands for the parser to reject.
                checked.append(isJsonNumber(token) ? std::string_view("0") : token);
            } else {
                checked += c;
                ++i;
            }
        }
    } catch (const UnreadableDocument&) {
        return false;
    }
    return nlohmann::json::accept(checked);
}

std::optional<UserDefaultsValue> dataFromJson(const nlohmann::json& object)
{
    // Only an object whose sole member is the tag counts as data. Any other object yields no
    // value, and its member lives on as text.
    const auto tag = object.find(dataTag);
    if (object.size() != 1 || tag == object.end() || !tag->is_string()) {
        return std::nullopt;
    }
    const auto& encoded = tag->get_ref<const std::string&>();
    // Decoding aborts at a bad character instead of skipping it, so damaged text does not turn
    // into different bytes.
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
    case Type::string: return UserDefaultsValue{json.get<std::string>()};
    case Type::boolean: return UserDefaultsValue{json.get<bool>()};
    // Every number becomes a double, so 9007199254740993 reads as 9007199254740992. The member's
    // text keeps the exact digits until the key is stored again.
    case Type::number_integer:
    case Type::number_unsigned:
    case Type::number_float: return UserDefaultsValue{json.get<double>()};
    case Type::array: {
        if (nesting >= maximumArrayNesting) {
            return std::nullopt;
        }
        UserDefaultsValue::Array elements;
        elements.reserve(json.size());
        for (const auto& element : json) {
            auto value = valueFromJson(element, nesting + 1);
            // One element without a value, such as the null in [1,null], voids the whole array, so
            // a caller never receives a shortened one.
            if (!value) {
                return std::nullopt;
            }
            elements.push_back(std::move(*value));
        }
        return UserDefaultsValue{std::move(elements)};
    }
    case Type::object: return dataFromJson(json);
    // A null ends up here: it has no counterpart among the values.
    default: return std::nullopt;
    }
}

nlohmann::json valueToJson(const UserDefaultsValue& value)
{
    // Data needs its tag because bare base64 would read back as an ordinary string.
    if (const auto* data = std::get_if<UserDefaultsValue::Data>(&value.value)) {
        const auto bytes = QByteArray(data->bytes.data(), static_cast<qsizetype>(data->bytes.size()));
        // The inner braces form a key and value pair, which nlohmann's list constructor turns into
        // an object, not an array.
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
    // Only the number is left; std::get would throw for an alternative not handled above.
    return std::get<double>(value.value);
}

// One member's value, from a document already known to be JSON.
template <typename Member>
Member memberFromJson(std::string_view json)
{
    // out_of_range has to be caught before its base class. It costs only this member its value,
    // whereas any other parse error makes the whole document unreadable.
    try {
        return Member{valueFromJson(nlohmann::json::parse(json)), std::string(json)};
    } catch (const nlohmann::json::out_of_range&) {
        return Member{std::nullopt, std::string(json)}; // a number too large for a double
    } catch (const nlohmann::json::exception&) {
    }
    throw UnreadableDocument{};
}

// The members of a document that must be one JSON object; the same key twice
// keeps the later value, as JSON readers commonly do.
template <typename Members>
Members membersFromDocument(std::string_view text)
{
    // With the whole text checked first, the scan below only has to find where members begin and
    // end.
    if (!isJsonDocument(text)) {
        throw UnreadableDocument{};
    }
    // The parser behind the check accepts a leading byte order mark, so one can get this far and
    // must be removed before looking for the opening brace.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark)) {
        text.remove_prefix(byteOrderMark.size());
    }
    // Members are cut out of the text one by one because parsing the document as a whole would
    // lose their spelling: a 1.0 in the file is written back as 1.0.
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
            members.insert_or_assign(std::move(key), memberFromJson<typename Members::mapped_type>(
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

// The file a path ends at: the path itself, or, where it is a symbolic link, the
// end of the link chain (which need not exist yet). A chain too long to follow is
// returned as it stands, and reading it then fails.
std::filesystem::path followLinks(std::filesystem::path path)
{
    constexpr int maximumLinks = 40;
    for (int link = 0; link < maximumLinks; ++link) {
        std::error_code error;
        // The status call sets `error` before it is tested; a failure ends the walk with the path
        // reached so far.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)) || error) {
            return path;
        }
        const auto target = std::filesystem::read_symlink(path, error);
        if (error) {
            return path;
        }
        // A relative target counts from the link's own folder: /a/b.json pointing to ../c.json
        // gives /a/../c.json.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// What two paths to the same file have in common: the end of its link chain, with
// every link in its folders resolved.
std::filesystem::path fileIdentity(const std::filesystem::path& file)
{
    // weakly_canonical resolves the part of a path that exists, so a file not yet created has an
    // identity too. It treats a dangling link as missing and would leave it unresolved, hence
    // followLinks comes first.
    std::error_code error;
    auto identity = std::filesystem::weakly_canonical(followLinks(file), error);
    return error ? followLinks(file).lexically_normal() : identity;
}

} // namespace

// The files that have a store in this process.
class JsonFileUserDefaults::InstanceClaim {
public:
    explicit InstanceClaim(std::filesystem::path identity) : identity_(std::move(identity))
    {
        const std::lock_guard lock(mutex());
        // Two stores on one file would overwrite each other's changes with their own full copies.
        // Throwing here means this object's destructor does not run, so the first holder's claim
        // stays in the set.
        if (!claimed().insert(identity_).second) {
            throw std::logic_error("A second user-defaults store was made for " + identity_.string()
                                   + "; the process must share one.");
        }
    }
    InstanceClaim(const InstanceClaim&) = delete;
    InstanceClaim& operator=(const InstanceClaim&) = delete;
    ~InstanceClaim()
    {
        const std::lock_guard lock(mutex());
        claimed().erase(identity_);
    }

private:
    // The mutex and the set are function-local statics, so they exist from first use, and a store
    // that is itself static is destroyed before them.
    static std::mutex& mutex()
    {
        static std::mutex instance;
        return instance;
    }
    static std::set<std::filesystem::path>& claimed()
    {
        static std::set<std::filesystem::path> instance;
        return instance;
    }

    std::filesystem::path identity_;
};

// One background thread that saves the latest document handed to it. A document
// handed over while another waits replaces it; each one taken is saved whole.
class JsonFileUserDefaults::BackgroundWriter {
public:
    BackgroundWriter(std::filesystem::path file, DocumentSaver saver) : file_(std::move(file)), saver_(std::move(saver))
    {
        // With a single thread saves run one after another, so an older document cannot land on
        // top of a newer one.
        pool_.setMaxThreadCount(1);
        // A negative expiry lets the thread wait for more work without a timed wake-up.
        pool_.setExpiryTimeout(-1);
    }
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;
    ~BackgroundWriter() { pool_.waitForDone(); }

    void save(std::string document)
    {
        bool startsJob = false;
        {
            const std::lock_guard lock(mutex_);
            // A pending document already has a job on its way, so a new job starts only when there
            // is none. If B and C arrive while A still waits, one job saves C; if A has already
            // been taken, B starts a second job.
            startsJob = !pending_.has_value();
            pending_ = std::move(document);
        }
        if (startsJob) {
            pool_.start([this] { savePending(); });
        }
    }

    // waitForDone also ends the idle thread; the next save starts one again.
    void flush() { pool_.waitForDone(); }

private:
    void savePending()
    {
        std::string document;
        {
            // The lock covers only the taking of the document, so save() does not wait for the
            // disk. Emptying pending_ here makes the next save() start a new job.
            const std::lock_guard lock(mutex_);
            if (!pending_) {
                return;
            }
            document = std::move(*pending_);
            pending_.reset();
        }
        // An exception leaving the job would end the program, so failures are logged. The document
        // is not retried, but the next change hands over the full set again.
        try {
            saver_(file_, document);
        } catch (const FileSystemError& error) {
            qWarning().noquote() << "Could not save the user defaults:" << QString::fromStdString(error.description());
        } catch (const std::exception& error) {
            qWarning().noquote() << "Could not save the user defaults:" << error.what();
        }
    }

    std::filesystem::path file_;
    DocumentSaver saver_;
    std::mutex mutex_;
    std::optional<std::string> pending_;
    QThreadPool pool_;
};

JsonFileUserDefaults::JsonFileUserDefaults() : JsonFileUserDefaults(standardFile()) {}

// An absolute path keeps the file fixed if the working directory changes. The claim is built from
// file_, so file_ must be declared before it. Claiming comes before load(), so a second store
// throws before it reads or moves the file.
JsonFileUserDefaults::JsonFileUserDefaults(std::filesystem::path file, DocumentSaver saver)
    : file_(std::filesystem::absolute(file)), claim_(std::make_unique<InstanceClaim>(fileIdentity(file_)))
{
    load();
    writer_ = std::make_unique<BackgroundWriter>(file_, std::move(saver));
}

JsonFileUserDefaults::~JsonFileUserDefaults()
{
    // The claim is still held during this wait, so no other store in the process can take the file
    // before the write has ended.
    writer_.reset(); // waits for the last write
}

std::filesystem::path JsonFileUserDefaults::standardFile()
{
    const auto configuration = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(configuration.toStdString()) / "org.orvane.Orvane" / "defaults.json";
}

void JsonFileUserDefaults::saveDocument(const std::filesystem::path& file, const std::string& document)
{
    ensureDirectory(file.parent_path(), 0700);
    // Following the links first puts the document in the file at the end of the chain and leaves
    // the link itself in place.
    writeFileAtomically(followLinks(file), document, 0600);
}

std::optional<UserDefaultsValue> JsonFileUserDefaults::value(std::string_view key) const
{
    const auto member = members_.find(key);
    if (member == members_.end()) {
        return std::nullopt;
    }
    // This is nullopt as well for a key that is in the file but whose JSON could not be decoded.
    return member->second.value;
}

void JsonFileUserDefaults::remove(std::string_view key)
{
    const auto member = members_.find(key);
    // Removing an absent key causes no write.
    if (member == members_.end()) {
        return;
    }
    members_.erase(member);
    write();
}

void JsonFileUserDefaults::flush()
{
    // Returns once the save attempts have ended; a failed one shows only in the log.
    writer_->flush();
}

void JsonFileUserDefaults::store(std::string_view key, const UserDefaultsValue& value)
{
    // The text is made once, here, so write() need not encode every member again. It replaces any
    // text read from the file.
    Member member{value, compactSortedJson(valueToJson(value))};
    members_.insert_or_assign(std::string(key), std::move(member));
    write();
}

void JsonFileUserDefaults::load()
{
    const auto target = followLinks(file_);
    std::string text;
    try {
        std::optional<std::string> bytes = readFileIfPresent(target);
        // A missing file is no failure: the store simply starts empty.
        if (!bytes) {
            return;
        }
        text = std::move(*bytes);
    } catch (const FileSystemError& error) {
        // The file may hold good settings that could not be read just now; saving would replace
        // them with a nearly empty document.
        writesToFile_ = false;
        qWarning().noquote() << "The user defaults could not be read; changes will be kept in memory only:"
                             << QString::fromStdString(error.description());
        return;
    }
    try {
        // The assignment happens only after the whole document was read, so a bad file leaves
        // members_ empty, not half filled.
        members_ = membersFromDocument<decltype(members_)>(text);
    } catch (const UnreadableDocument&) {
        moveUnreadableFileAside(target);
    }
}

void JsonFileUserDefaults::moveUnreadableFileAside(const std::filesystem::path& target)
{
    // The random suffix gives each file set aside its own name, so earlier ones are kept.
    auto aside = target;
    aside += ".unreadable-" + Uuid::random().lowercaseString();
    // The end of the link chain is renamed, not the link, so the next save creates a fresh file
    // where the link points.
    if (renameWithoutReplacing(target, aside)) {
        // Named without the "..": the person is told where to find it.
        std::error_code error;
        const std::filesystem::path named = std::filesystem::weakly_canonical(aside, error);
        setAsideFile_ = error ? aside : named;
        qWarning().noquote() << "The user defaults could not be read and were moved to"
                             << QString::fromStdString(setAsideFile_->string());
    } else {
        // The unreadable file is still in its place, and a save would overwrite the only copy.
        writesToFile_ = false;
        qWarning().noquote() << "The user defaults could not be read or moved aside; changes will not be saved to"
                             << QString::fromStdString(target.string());
    }
}

void JsonFileUserDefaults::write()
{
    if (!writesToFile_) {
        return;
    }
    // The document is joined from the members' ready texts, for example {"a":1,"b":true}.
    std::string document = "{";
    for (const auto& [key, member] : members_) {
        // A size above 1 means a member already follows the brace, so a comma is due.
        if (document.size() > 1) {
            document += ',';
        }
        document += compactSortedJson(key);
        document += ':';
        // The stored text is used, not the decoded value, which may be absent.
        document += member.json;
    }
    document += '}';
    writer_->save(std::move(document));
}
