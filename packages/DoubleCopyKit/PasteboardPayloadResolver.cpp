#include "DoubleCopyKit/PasteboardPayloadResolver.h"

#include "Support/UnicodeText.h"

#include <QMimeDatabase>
#include <QString>
#include <QUrl>

#include <algorithm>

namespace {

bool declares(const std::vector<std::string>& types, std::string_view type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

std::string latin1ToUtf8(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// What a list of copied files yields: the file URLs, or else the other addresses.
struct ListedURLs {
    std::vector<std::string> files;
    std::vector<std::string> others;
};

ListedURLs sortedURLs(const std::vector<std::string>& entries)
{
    ListedURLs listed;
    for (const auto& entry : entries) {
        const QUrl url(QString::fromStdString(entry), QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty()) {
            continue;
        }
        const auto text = url.toString(QUrl::FullyEncoded).toStdString();
        (url.isLocalFile() ? listed.files : listed.others).push_back(text);
    }
    return listed;
}

using Resolved = std::optional<CopiedPasteboardPayload>;

} // namespace

std::vector<std::string> PasteboardPayloadResolver::uriListEntries(std::string_view list)
{
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start <= list.size()) {
        auto end = list.find('\n', start);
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
        if (declares(types, preferred)) {
            return std::string(preferred);
        }
    }
    const QMimeDatabase database;
    for (const auto& type : types) {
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
    std::vector<std::string> webURLs;
    std::optional<std::string> list;
    if (declares(types, "text/uri-list")) {
        list = co_await pasteboard.data("text/uri-list");
    } else if (declares(types, "x-special/gnome-copied-files")) {
        // "copy" or "cut" on the first line, then one URI per line.
        list = co_await pasteboard.data("x-special/gnome-copied-files");
        if (list) {
            const auto firstLineEnd = list->find('\n');
            list = firstLineEnd == std::string::npos ? std::string() : list->substr(firstLineEnd + 1);
        }
    }
    if (list) {
        auto listed = sortedURLs(uriListEntries(*list));
        if (!listed.files.empty()) {
            co_return Resolved(CopiedPasteboardPayload{CopiedPasteboardPayload::FileURLs{std::move(listed.files)}});
        }
        webURLs = std::move(listed.others);
    }

    if (const auto type = imageType(types)) {
        auto bytes = co_await pasteboard.data(*type);
        if (bytes && !bytes->empty()) {
            const auto mimeType = QMimeDatabase().mimeTypeForName(QString::fromStdString(*type));
            auto identifier = mimeType.isValid() ? mimeType.name().toStdString() : std::string("image/tiff");
            co_return Resolved(CopiedPasteboardPayload{
                CopiedPasteboardPayload::ImageData{std::move(*bytes), std::move(identifier)}});
        }
    }

    const auto textType = std::find_if(std::begin(textTypes), std::end(textTypes),
                                       [&](std::string_view type) { return declares(types, type); });
    if (textType != std::end(textTypes)) {
        if (auto bytes = co_await pasteboard.data(std::string(*textType))) {
            auto text = *textType == "STRING" ? latin1ToUtf8(*bytes) : replacingInvalidUtf8(*bytes);
            if (!trimmingWhitespaceAndNewlines(text).empty()) {
                co_return Resolved(CopiedPasteboardPayload{CopiedPasteboardPayload::Text{std::move(text)}});
            }
        }
    }

    if (!webURLs.empty()) {
        co_return Resolved(CopiedPasteboardPayload{CopiedPasteboardPayload::Text{webURLs.front()}});
    }
    co_return Resolved();
}
