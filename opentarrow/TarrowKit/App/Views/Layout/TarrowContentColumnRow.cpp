/*
 * Wraps a content widget in a new row widget whose layout margins carry the padding, rounded to
 * whole points.
 */
#include "TarrowContentColumnRow.h"

#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

std::unique_ptr<QWidget> tarrowContentColumnRow(std::unique_ptr<QWidget> content, const TarrowContentInsets& insets,
                                                Qt::Alignment alignment, double top, bool includeBottomInset)
{
    auto row = std::make_unique<QWidget>();
    // Taking over the content's vertical policy lets the row grow in height only if its content
    // would. `content` must not be null.
    row->setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
    auto* layout = new QVBoxLayout(row.get());
    layout->setContentsMargins(static_cast<int>(std::lround(insets.leading)), static_cast<int>(std::lround(top)),
                               static_cast<int>(std::lround(insets.trailing)),
                               includeBottomInset ? static_cast<int>(std::lround(insets.bottom)) : 0);
    // The layout makes the row the content's parent, so ownership passes from the pointer to the
    // row.
    layout->addWidget(content.release(), 0, alignment);
    return row;
}
