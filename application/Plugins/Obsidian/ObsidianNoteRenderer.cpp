#include "Plugins/Obsidian/ObsidianNoteRenderer.h"

#include "Domain/OrvaneOutputTitle.h"
#include "Support/UnicodeText.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

constexpr std::size_t maximumTitleCharacters = 72;
// With the stamp, action, tag and extension (40 bytes) the name stays within 240 bytes,
// and the hidden temporary file of an atomic write (12 bytes more) within the 255 bytes
// a file name may have.
constexpr std::size_t maximumTitleBytes = 200;
constexpr std::string_view emptyTitle = "result";

// Whole seconds, rounded down also before 1970, so a stamp never shows a second that has
// not begun. Dates no calendar can show are pinned to the year 9999 at the farthest.
qint64 wholeSeconds(Date date)
{
    constexpr double farthest = 253'402'300'799.0; // 9999-12-31T23:59:59Z
    const double seconds = std::floor(date.secondsSince1970);
    if (std::isnan(seconds)) {
        return 0;
    }
    return static_cast<qint64>(std::clamp(seconds, -farthest, farthest));
}

std::string fileStamp(Date date)
{
    const auto local = QDateTime::fromSecsSinceEpoch(wholeSeconds(date), Qt::LocalTime);
    return QLocale::c().toString(local, QStringLiteral("yyyy-MM-dd-HHmmss")).toStdString();
}

std::string isoTimestamp(Date date)
{
    return QDateTime::fromSecsSinceEpoch(wholeSeconds(date), Qt::UTC).toString(Qt::ISODate).toStdString();
}

// Letters, marks and digits of every script, spaces and hyphens; spaces become hyphens one
// for one. Cut to 72 characters, then to whole characters within the byte limit.
std::string sanitizedTitle(std::string_view title)
{
    std::string kept;
    const auto scalars = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())).toUcs4();
    for (const char32_t scalar : scalars) {
        if (scalar == U' ' || scalar == U'-' || isAlphanumeric(scalar)) {
            appendUtf8(kept, scalar);
        }
    }
    std::string cleaned = trimmingWhitespaceAndNewlines(kept);
    std::replace(cleaned.begin(), cleaned.end(), ' ', '-');
    if (cleaned.empty()) {
        return std::string(emptyTitle);
    }
    std::string cut = graphemePrefixWithinBytes(graphemePrefix(cleaned, maximumTitleCharacters), maximumTitleBytes);
    return cut.empty() ? std::string(emptyTitle) : cut;
}

std::string yamlQuoted(std::string_view value)
{
    std::string escaped = "\"";
    for (const char character : value) {
        switch (character) {
        case '\\': escaped += "\\\\"; break;
        case '"': escaped += "\\\""; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += character;
        }
    }
    escaped += '"';
    return escaped;
}

} // namespace

namespace ObsidianNoteRenderer {

std::string fileName(const OrvaneHistoryItem& item, const OrvaneOutput& output)
{
    std::string name = fileStamp(output.generatedAt);
    name += '-';
    name += rawValue(output.action());
    name += '-';
    name += sanitizedTitle(OrvaneOutputTitle::extract(output));
    name += '-';
    name += item.id().lowercaseString().substr(0, 8);
    name += ".md";
    return name;
}

std::string content(const OrvaneHistoryItem& item, const OrvaneOutput& output)
{
    const auto& source = item.metadata().sourceApplication;
    const auto& generation = output.generationMetadata;
    std::string note = "---\n";
    const auto field = [&note](std::string_view key, const std::string& value) {
        note += key;
        note += ": ";
        note += value;
        note += '\n';
    };
    field("source_application", yamlQuoted(source ? source->displayName() : "Unknown application"));
    field("source_bundle_id", yamlQuoted(source ? source->bundleIdentifier.value_or("") : ""));
    field("source_resolution", yamlQuoted(source ? rawValue(source->resolution) : "unknown"));
    field("content_type", yamlQuoted(displayName(item.metadata().contentType)));
    field("action", yamlQuoted(rawValue(output.action())));
    field("provider", yamlQuoted(generation.providerIdentifier));
    field("model", yamlQuoted(generation.modelIdentifier.value_or("")));
    field("prompt_version", std::to_string(generation.promptVersion));
    field("copied_at", yamlQuoted(isoTimestamp(item.createdAt())));
    field("generated_at", yamlQuoted(isoTimestamp(output.generatedAt)));
    note += "---\n\n";
    note += output.text;
    return note;
}

} // namespace ObsidianNoteRenderer
