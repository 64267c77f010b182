#pragma once

#include "TarrowSurface/TarrowContentInsets.h"

#include <QtGlobal>
#include <Qt>

#include <memory>

class QWidget;

// Lays one row of content into the expanded column: padded by the insets' sides, on top by
// `top` (not the insets' top) and at the bottom by the insets' bottom only when
// `includeBottomInset`; the row takes the full width and places `content` by `alignment`.
std::unique_ptr<QWidget> tarrowContentColumnRow(std::unique_ptr<QWidget> content, const TarrowContentInsets& insets,
                                                Qt::Alignment alignment, double top, bool includeBottomInset);
