#include "Views/Components/PageColumnLayout.h"

#include <algorithm>

PageColumnLayout::PageColumnLayout(int preferredHeight, QWidget* parent)
    : QVBoxLayout(parent), preferredHeight_(preferredHeight)
{
}

QSize PageColumnLayout::sizeHint() const
{
    const QSize hint = QVBoxLayout::sizeHint();
    return {hint.width(), std::max(hint.height(), preferredHeight_)};
}

int PageColumnLayout::heightForWidth(int width) const
{
    return std::max(QVBoxLayout::heightForWidth(width), preferredHeight_);
}
