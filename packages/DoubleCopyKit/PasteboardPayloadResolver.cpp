#include "DoubleCopyKit/PasteboardPayloadResolver.h"

#include "Support/UnicodeText.h"

#include <QMimeDatabase>
#include <QString>
#include <QUrl>

#include <algorithm>

namespace {

std::string latin1ToUtf8(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// What a list of copied files yields: the file URLs, or else the other addresses.
struct ListedURLs {
    std::vector<std::string> files;
    std::vector<std::string> others;
};

// Bytes a URI list should not hold raw (a file name that is not UTF-8, spaces, control
// characters) are percent-encoded before parsing, so that every byte of a name survives.
std::string percentEncodingRawBytes(std::string_view entry)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(entry.size());
    for (const char character : entry) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte <= 0x20 || byte >= 0x7F) {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        } else {
            encoded += character;
        }
    }
    return encoded;
}

// Only an absolute path on this computer counts as a file: "file:notes.txt", "file://"
// and a file on another host do not.
bool isLocalAbsoluteFileURL(const QUrl& url)
{
    return url.scheme() == u"file" && (url.host().isEmpty() || url.host() == u"localhost")
           && url.path(QUrl::FullyEncoded).startsWith(u'/');
}

ListedURLs sortedURLs(const std::vector<std::string>& entries)
{
    ListedURLs listed;
    for (const auto& entry : entries) {
        const auto encoded = percentEncodingRawBytes(entry);
        const QUrl url(QString::fromLatin1(encoded.data(), qsizetype(encoded.size())), QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty()) {
            continue;
        }
        if (url.scheme() == u"file") {
            if (auto file = PasteboardPayloadResolver::localFileURL(entry)) {
                listed.files.push_back(std::move(*file));
            }
            continue;
        }
        listed.others.push_back(url.toString(QUrl::FullyEncoded).toStdString());
    }
    return listed;
}

using ResolvedPayload = std::optional<CopiedPasteboardPayload>;

} // namespace

std::optional<std::string> PasteboardPayloadResolver::localFileURL(std::string_view entry)
{
    const auto encoded = percentEncodingRawBytes(entry);
    const QUrl url(QString::fromLatin1(encoded.data(), qsizetype(encoded.size())), QUrl::StrictMode);
    if (!url.isValid() || !isLocalAbsoluteFileURL(url)) {
        return std::nullopt;
    }
    return "file://" + url.path(QUrl::FullyEncoded).toStdString();
}

std::vector<std::string> PasteboardPayloadResolver::uriListEntries(std::string_view list)
{
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start <= list.size()) {
        // Some file managers end the list, or each entry, with a NUL byte.
        auto end = list.find_first_of(std::string_view("\n\0", 2), start);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        auto line = trimmingWhitespaceAndNewlines(list.substr(start, end - start));
        if (!line.empty() && line.front() != '#') {
            entries.push_back(std::move(line));
        }
        start = end + 1;
    }
    return entries;
}

std::optional<std::string> PasteboardPayloadResolver::imageType(const std::vector<std::string>& types)
{
    for (const std::string_view preferred : {"image/png", "image/jpeg", "image/heic", "image/gif", "image/tiff"}) {
        if (declaresPasteboardType(types, preferred)) {
            return std::string(preferred);
        }
    }
    // X targets (no slash) and the text types are no images: a plain text copy does not load the
    // MIME database, which Qt keeps for the rest of the run once it is read. Other names may be
    // an image type's alias ("application/x-photoshop").
    const auto mayNameAnImage = [](std::string_view type) {
        return type.find('/') != std::string_view::npos && std::ranges::find(textTypes, type) == std::end(textTypes);
    };
    const QMimeDatabase database;
    for (const auto& type : types) {
        if (!mayNameAnImage(type)) {
            continue;
        }
        const auto mimeType = database.mimeTypeForName(QString::fromStdString(type));
        if (mimeType.isValid() && mimeType.name().startsWith(QLatin1String("image/"))) {
            return type;
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<CopiedPasteboardPayload>> PasteboardPayloadResolver::resolve(Pasteboard& pasteboard)
{
    auto types = co_await pasteboard.types();
    co_return co_await resolve(pasteboard, std::move(types));
}

QCoro::Task<std::optional<CopiedPasteboardPayload>> PasteboardPayloadResolver::resolve(Pasteboard& pasteboard,
                                                                                       std::vector<std::string> types)
{
    // A file manager may offer GNOME's list beside a URI list that names no file.
    std::vector<std::string> webURLs;
    for (const std::string_view listType : {"text/uri-list", "x-special/gnome-copied-files"}) {
        if (!declaresPasteboardType(types, listType)) {
            continue;
        }
        auto list = co_await pasteboard.data(std::string(listType));
        if (!list) {
            continue;
        }
        if (listType == "x-special/gnome-copied-files") {
            // "copy" or "cut" on the first line, then one URI per line.
            const auto firstLineEnd = list->find('\n');
            list = firstLineEnd == std::string::npos ? std::string() : list->substr(firstLineEnd + 1);
        }
        auto listed = sortedURLs(uriListEntries(*list));
        if (!listed.files.empty()) {
            co_return ResolvedPayload(
                CopiedPasteboardPayload{CopiedPasteboardPayload::FileURLs{std::move(listed.files)}});
        }
        if (webURLs.empty()) {
            webURLs = std::move(listed.others);
        }
    }

    if (const auto type = imageType(types)) {
        auto bytes = co_await pasteboard.data(*type);
        const bool tooLarge = !bytes && pasteboard.publishedDataTooLarge(pasteboard.changeCount(), *type);
        if ((bytes && !bytes->empty()) || tooLarge) {
            const auto mimeType = QMimeDatabase().mimeTypeForName(QString::fromStdString(*type));
            auto identifier = mimeType.isValid() ? mimeType.name().toStdString() : std::string("image/tiff");
            co_return ResolvedPayload(CopiedPasteboardPayload{
                CopiedPasteboardPayload::ImageData{.bytes = bytes ? std::move(*bytes) : std::string(),
                                                   .typeIdentifier = std::move(identifier),
                                                   .tooLarge = tooLarge}});
        }
    }

    const auto textType = std::find_if(std::begin(textTypes), std::end(textTypes),
                                       [&](std::string_view type) { return declaresPasteboardType(types, type); });
    if (textType != std::end(textTypes)) {
        auto bytes = co_await pasteboard.data(std::string(*textType));
        if (!bytes && pasteboard.publishedDataTooLarge(pasteboard.changeCount(), std::string(*textType))) {
            co_return ResolvedPayload(
                CopiedPasteboardPayload{CopiedPasteboardPayload::Text{.text = std::string(), .tooLarge = true}});
        }
        if (bytes) {
            // Valid UTF-8, the usual case, is taken as it is rather than copied.
            std::string text = *textType == "STRING" ? latin1ToUtf8(*bytes)
                               : isValidUtf8(*bytes) ? std::move(*bytes)
                                                     : replacingInvalidUtf8(*bytes);
            if (!trimmedOfWhitespaceAndNewlines(text).empty()) {
                co_return ResolvedPayload(CopiedPasteboardPayload{CopiedPasteboardPayload::Text{std::move(text)}});
            }
        }
    }

    if (!webURLs.empty()) {
        co_return ResolvedPayload(CopiedPasteboardPayload{CopiedPasteboardPayload::Text{webURLs.front()}});
    }
    co_return ResolvedPayload();
}
