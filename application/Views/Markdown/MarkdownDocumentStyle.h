#pragma once

#include "OrvaneCore/ContentWritingDirection.h"

#include <QColor>
#include <QFont>

// How a rendered Markdown document looks: the body font and colours, the indent of a list or
// quote level (wider where a list's numbers need more room), and the writing direction every
// block is laid out in.
struct MarkdownDocumentStyle {
    QFont font;
    QColor foreground = Qt::black;
    QColor secondaryForeground = Qt::darkGray; // quotes, image descriptions, table rules
    QColor codeBackground = QColor(0, 0, 0, 20);
    QColor linkForeground = Qt::blue;
    double indentWidth = 18;
    ContentWritingDirection direction = ContentWritingDirection::leftToRight;

    bool operator==(const MarkdownDocumentStyle&) const = default;
};
