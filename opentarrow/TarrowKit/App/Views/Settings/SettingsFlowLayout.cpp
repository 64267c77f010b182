/*
 * Flows items into rows through one routine, arrange, which both measures and places.
 * heightForWidth runs it without moving anything and setGeometry runs it with placement, so for
 * the same width the height promised is the height used. The layout owns its items until takeAt
 * hands one to the caller.
 */
#include "TarrowKit/App/Views/Settings/SettingsFlowLayout.h"

#include <QWidget>

#include <algorithm>

SettingsFlowLayout::SettingsFlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

SettingsFlowLayout::~SettingsFlowLayout()
{
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

void SettingsFlowLayout::addItem(QLayoutItem* item)
{
    items_.push_back(item);
}

QLayoutItem* SettingsFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* SettingsFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int SettingsFlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize SettingsFlowLayout::sizeHint() const
{
    int width = 0;
    for (QLayoutItem* item : items_) {
        // The gap is added only after some width has built up: items of 50 and 30 with a gap of 8
        // make 88.
        width += item->sizeHint().width() + (width > 0 ? gap_ : 0);
    }
    return {width, heightForWidth(width)};
}

QSize SettingsFlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem* item : items_) {
        size = size.expandedTo(item->minimumSize());
    }
    return size;
}

void SettingsFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int SettingsFlowLayout::arrange(const QRect& rect, bool apply) const
{
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize size = item->sizeHint();
        // QRect::right() is x + width - 1, so the + 1 lets an item end flush with the edge. The
        // first item of a row stays put even when it is wider than the rect, which avoids an empty
        // row above it.
        if (x > rect.x() && x + size.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + gap_;
            rowHeight = 0;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), size));
        }
        x += size.width() + gap_;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight - rect.y();
}
