/*
 * Turns a history item into the strings and the writing direction that a row shows. make() takes
 * the preview from the cache, bounds it and joins it with the metadata line.
 */
#include "Views/History/OrvaneHistoryRowModel.h"

#include "Domain/OrvaneHistoryPreviewCache.h"

#include <QDateTime>
#include <QTextBoundaryFinder>

#include <algorithm>

// `limit` counts UTF-16 units, so a character outside the basic plane uses two. A limit of 400
// decodes at most 1604 bytes before the final cut.
QString OrvaneHistoryRowModel::boundedPrefix(std::string_view text, qsizetype limit)
{
    // A character takes at most four UTF-8 bytes; one more character than the limit tells
    // whether the cut falls inside a grapheme.
    std::size_t byteCount = std::min(text.size(), static_cast<std::size_t>(limit + 1) * 4);
    // text[byteCount] is the first byte left out; a continuation byte there means that the cut
    // falls inside a character.
    while (byteCount < text.size() && byteCount > 0 && (static_cast<unsigned char>(text[byteCount]) & 0xC0) == 0x80) {
        --byteCount; // never split a character's bytes
    }
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(byteCount));
    if (decoded.size() <= limit) {
        return decoded;
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, decoded);
    graphemes.setPosition(static_cast<int>(limit));
    if (!graphemes.isAtBoundary()) {
        graphemes.toPreviousBoundary();
    }
    // A first grapheme longer than the limit leaves the position at 0 or below, and the result is
    // empty.
    return decoded.left(std::max<qsizetype>(graphemes.position(), 0));
}

QString OrvaneHistoryRowModel::metadataLineOf(const OrvaneHistoryItem& item, const QLocale& locale)
{
    const QDateTime updated =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(item.updatedAt().millisecondsSince1970()), Qt::LocalTime);
    const QString time = locale.toString(updated.time(), QLocale::ShortFormat);
    const auto& source = item.metadata().sourceApplication;
    if (!source) {
        return time;
    }
    return QString::fromStdString(source->displayName()) + QStringLiteral(" \u00B7 ") + time;
}

OrvaneHistoryRowModel OrvaneHistoryRowModel::make(const OrvaneHistoryItem& item, const QLocale& locale)
{
    OrvaneHistoryRowModel row;
    const auto& preview = OrvaneHistoryPreviewCache::preview(item);
    row.preview = boundedPrefix(preview);
    // Judged on the whole preview, as its first letter may lie beyond the bounded prefix.
    row.previewDirection = detectContentWritingDirection(preview);
    row.metadataLine = metadataLineOf(item, locale);
    row.accessibilityLabel = row.preview + QStringLiteral(", ") + row.metadataLine;
    return row;
}
