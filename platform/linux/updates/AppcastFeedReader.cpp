/*
 * Turns the bytes of an update feed into the one item worth offering, or none. newestOffer() walks
 * the XML once and collects the raw texts of one item at a time; at the item's end completeItem()
 * checks and converts them, and the result competes with the best item so far through
 * compareVersions(). A faulty item is skipped and the walk goes on, while faulty XML fails the
 * whole feed.
 */
#include "linux/updates/AppcastFeedReader.h"

#include "Support/DescribedError.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <charconv>
#include <cstdint>
#include <vector>

namespace {

// Enough for the character references of a real feed; a "billion laughs" stops here.
constexpr int entityExpansionLimit = 256;
// The length of an Ed25519 signature once decoded from base64.
constexpr std::size_t signatureBytes = 64;

// "10.0.3" gives {10, 0, 3}. An empty part ("2..1", "2.", or an empty text), a sign, a letter or a
// number beyond 64 bits gives nullopt.
std::optional<std::vector<std::uint64_t>> versionParts(std::string_view version)
{
    std::vector<std::uint64_t> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = version.find('.', start);
        const auto part = version.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::uint64_t number = 0;
        const auto [rest, error] = std::from_chars(part.data(), part.data() + part.size(), number);
        // from_chars stops at the first character that is no digit and still reports success, so
        // "1-beta" is caught only by checking that it read to the end of the part.
        if (part.empty() || error != std::errc() || rest != part.data() + part.size()) {
            return std::nullopt;
        }
        parts.push_back(number);
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// An item's texts as found, before any check. A field stays nullopt when its element or attribute
// is missing or blank.
struct ItemFields {
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> version;
    std::optional<std::string> displayVersion;
    std::optional<std::string> url;
    std::optional<std::string> length;
    std::optional<std::string> signature;
};

// Blank text counts as missing, so an empty element fails or falls back just as an absent one
// does. Trimming also lets a version stand on a line of its own, which versionParts() would
// otherwise refuse.
std::optional<std::string> nonEmpty(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed.toStdString();
}

std::optional<AppcastItem> completeItem(const ItemFields& fields)
{
    // Title, description and display version may be missing; the display version then falls back
    // to the version.
    if (!fields.version || !fields.url || !fields.length || !fields.signature) {
        return std::nullopt;
    }
    std::int64_t length = 0;
    const auto& lengthText = *fields.length;
    const auto [rest, error] = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
    // The whole text must be a number above zero: "12 MB" and "0" both drop the item. The download
    // divides by this length to get its percentage.
    if (error != std::errc() || rest != lengthText.data() + lengthText.size() || length <= 0) {
        return std::nullopt;
    }
    const auto signature = QByteArray::fromBase64Encoding(QByteArray::fromStdString(*fields.signature),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    // Decoding is strict, so a stray character drops the item instead of being passed over. The
    // item carries the 64 raw bytes, not the base64 text.
    if (!signature || static_cast<std::size_t>(signature.decoded.size()) != signatureBytes) {
        return std::nullopt;
    }
    return AppcastItem{.version = *fields.version,
                       .displayVersion = fields.displayVersion.value_or(*fields.version),
                       .title = fields.title,
                       .itemDescription = fields.description,
                       .enclosureURL = *fields.url,
                       .enclosureLength = length,
                       .signature = signature.decoded.toStdString()};
}

} // namespace

std::optional<int> AppcastFeedReader::compareVersions(std::string_view left, std::string_view right)
{
    auto leftParts = versionParts(left);
    auto rightParts = versionParts(right);
    if (!leftParts || !rightParts) {
        return std::nullopt;
    }
    // The shorter version is filled up with zeros, so "2.1" equals "2.1.0". The vectors then
    // compare number by number, which puts "2.10" above "2.9".
    const auto size = std::max(leftParts->size(), rightParts->size());
    leftParts->resize(size, 0);
    rightParts->resize(size, 0);
    return *leftParts < *rightParts ? -1 : (*leftParts == *rightParts ? 0 : 1);
}

std::optional<AppcastItem> AppcastFeedReader::newestOffer(std::string_view feed, std::string_view currentVersion,
                                                          const std::function<bool(const std::string&)>& isAllowedFile)
{
    // fromRawData() does not copy: `feed` must stay in place for as long as the reader is used,
    // which is within this call.
    QXmlStreamReader reader(QByteArray::fromRawData(feed.data(), static_cast<qsizetype>(feed.size())));
    reader.setEntityExpansionLimit(entityExpansionLimit);
    const QString appcastNamespace = QString::fromLatin1(namespaceURI);

    std::optional<AppcastItem> newest;
    std::optional<ItemFields> item;
    const auto consider = [&](const ItemFields& fields) {
        auto candidate = completeItem(fields);
        if (!candidate || !isAllowedFile(candidate->enclosureURL)) {
            return;
        }
        // An item whose version does not parse is passed over, and so is every item when
        // `currentVersion` itself does not parse.
        const auto aboveBuild = compareVersions(candidate->version, currentVersion);
        if (!aboveBuild || *aboveBuild <= 0) {
            return;
        }
        // Items may come in any order. Of two with equal versions the earlier one in the feed
        // stays.
        if (!newest || compareVersions(candidate->version, newest->version) > 0) {
            newest = std::move(candidate);
        }
    };

    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = reader.name();
            const bool ownNamespace = reader.namespaceUri() == appcastNamespace;
            const bool plain = reader.namespaceUri().isEmpty();
            // The namespace is checked along with the name, so a "title" or "version" from another
            // vocabulary is not mistaken for the item's own. Each new item starts with empty
            // fields.
            if (plain && name == u"item") {
                item.emplace();
            } else if (!item) {
                // Skips what stands outside the items, such as the channel's own title.
                continue;
            } else if (plain && name == u"title") {
                // readElementText() consumes everything up to the matching end tag, so markup
                // nested in a title never reaches this loop as elements of the item.
                item->title = nonEmpty(reader.readElementText(QXmlStreamReader::IncludeChildElements));
            } else if (plain && name == u"description") {
                item->description = nonEmpty(reader.readElementText(QXmlStreamReader::IncludeChildElements));
            } else if (ownNamespace && name == u"version") {
                item->version = nonEmpty(reader.readElementText(QXmlStreamReader::IncludeChildElements));
            } else if (ownNamespace && name == u"displayVersion") {
                item->displayVersion = nonEmpty(reader.readElementText(QXmlStreamReader::IncludeChildElements));
            } else if (plain && name == u"enclosure") {
                // `url` and `length` are plain attributes, the signature is in the feed's
                // namespace. A second enclosure replaces all three together, so the values of two
                // files are never mixed.
                const auto attributes = reader.attributes();
                item->url = nonEmpty(attributes.value(QStringLiteral("url")).toString());
                item->length = nonEmpty(attributes.value(QStringLiteral("length")).toString());
                item->signature = nonEmpty(attributes.value(appcastNamespace, QStringLiteral("signature")).toString());
            }
        } else if (token == QXmlStreamReader::EndElement && item && reader.namespaceUri().isEmpty()
                   && reader.name() == u"item") {
            consider(*item);
            item.reset();
        }
    }
    // The loop also ends at a parse error. The feed then fails even if a complete item was read
    // before it, as with a feed cut off halfway.
    if (reader.hasError()) {
        throw DescribedError("The update feed is not readable: " + reader.errorString().toStdString());
    }
    return newest;
}
