#pragma once

#include "OrvaneCore/ContentWritingDirection.h"
#include "OrvaneCore/OrvaneHistoryItem.h"

#include <QLocale>
#include <QString>

#include <string_view>

// What one history row shows of its item, computed on every render: a bounded preview (the
// latest result as plain text, else the copied text), the metadata line (the source
// application's name, " · " and the local time of the last update, or the time alone) and the
// text screen readers hear for the open button.
struct OrvaneHistoryRowModel {
    // The row lays out at most this many characters of a preview: two lines never need more,
    // and a long source is not laid out on every render.
    static constexpr qsizetype previewCharacterLimit = 400;

    QString preview;
    // The preview's writing direction, decided by its first letter.
    ContentWritingDirection previewDirection = ContentWritingDirection::leftToRight;
    QString metadataLine;
    QString accessibilityLabel;

    static OrvaneHistoryRowModel make(const OrvaneHistoryItem& item, const QLocale& locale = QLocale());
    // The locale's short time (no date) of `updatedAt` in local time, after the source's name.
    static QString metadataLineOf(const OrvaneHistoryItem& item, const QLocale& locale);
    // The start of `text` up to `limit` characters, cut at a grapheme boundary; only the
    // bytes the prefix needs are decoded.
    static QString boundedPrefix(std::string_view text, qsizetype limit = previewCharacterLimit);
    // The trailing controls show while the pointer is over the row, any of its controls has
    // keyboard focus or its copy menu is open.
    static bool isRevealed(bool hovered, bool focusInside, bool menuOpen) { return hovered || focusInside || menuOpen; }

    bool operator==(const OrvaneHistoryRowModel&) const = default;
};
