/*
 * Applies one writing direction to a whole text, as a layout direction and a matching alignment.
 * Both come from the stored direction, so they can't disagree, and a document receives them in its
 * default option and in each of its blocks.
 */
#include "Views/Components/ContentDirectionLayout.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

ContentDirectionLayout::ContentDirectionLayout(std::string_view text) : direction_(detectContentWritingDirection(text))
{
}

Qt::LayoutDirection ContentDirectionLayout::layoutDirection() const
{
    return direction_ == ContentWritingDirection::rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
}

Qt::Alignment ContentDirectionLayout::alignment() const
{
    // Without the absolute flag Qt swaps left and right in right-to-left text, which would send
    // that text to the left edge.
    return (direction_ == ContentWritingDirection::rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

void ContentDirectionLayout::apply(QTextBlockFormat& format) const
{
    format.setLayoutDirection(layoutDirection());
    format.setAlignment(alignment());
}

void ContentDirectionLayout::apply(QTextDocument& document) const
{
    // Changes a copy of the current option, so its other settings, such as the wrap mode, survive.
    QTextOption option = document.defaultTextOption();
    option.setTextDirection(layoutDirection());
    option.setAlignment(alignment());
    document.setDefaultTextOption(option);
    QTextCursor cursor(&document);
    // Groups the block changes into one edit, so they form a single undo step.
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Starts from the block's own format because setBlockFormat() replaces it whole; margins
        // and the like would be lost otherwise.
        QTextBlockFormat format = block.blockFormat();
        apply(format);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
}
