#pragma once

#include "OrvaneCore/ContentWritingDirection.h"

#include <QTextOption>

#include <string_view>

class QTextBlockFormat;
class QTextDocument;

// Lays a text out in the writing direction of its script, whatever the panel's own direction:
// right-to-left text is wrapped and aligned from the right edge, everything else from the left.
// The direction is decided once for the whole text (`detectContentWritingDirection`), not per
// paragraph as Qt would; alignments are absolute, so the widget itself is never mirrored and
// the margins around the text keep the panel's direction.
class ContentDirectionLayout {
public:
    explicit ContentDirectionLayout(std::string_view text);
    explicit ContentDirectionLayout(ContentWritingDirection direction) : direction_(direction) {}

    ContentWritingDirection direction() const { return direction_; }
    Qt::LayoutDirection layoutDirection() const;
    // Left or right, absolute.
    Qt::Alignment alignment() const;

    // Gives `format` the direction and the alignment.
    void apply(QTextBlockFormat& format) const;
    // Gives every block of `document`, and its default text option, the direction and alignment.
    void apply(QTextDocument& document) const;

    bool operator==(const ContentDirectionLayout&) const = default;

private:
    ContentWritingDirection direction_;
};
