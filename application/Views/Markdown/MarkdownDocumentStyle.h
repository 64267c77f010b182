#pragma once

#include "OrvaneCore/ContentWritingDirection.h"

#include <QColor>
#include <QFont>

// How a rendered Markdown document looks: the body font and colours, and the writing
// direction every block is laid out in.
struct MarkdownDocumentStyle {
    QFont font;
    QColor foreground = Qt::black;
    QColor secondaryForeground = Qt::darkGray; // quotes, image descriptions, table rules
    QColor codeBackground = QColor(0, 0, 0, 20);
    QColor linkForeground = Qt::blue;
    ContentWritingDirection direction = ContentWritingDirection::leftToRight;

    bool operator==(const MarkdownDocumentStyle&) const = default;
};
