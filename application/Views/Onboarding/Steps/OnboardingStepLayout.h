#pragma once

#include <algorithm>

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QWidget>

// Room of `points` between two parts of a step, which gives way where the step's text takes more
// than the window has (a desktop font with taller lines): the text keeps its whole height.
inline void addYieldingSpacing(QBoxLayout* layout, int points)
{
    layout->addSpacerItem(new QSpacerItem(0, std::max(0, points), QSizePolicy::Minimum, QSizePolicy::Preferred));
}

// A step's two columns, centred side by side and 48 apart: its text on the leading side, its
// panel beside it.
inline void layOutStepBesideItsPanel(QWidget* step, QWidget* leading, QWidget* panel)
{
    auto* row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(48);
    row->addStretch(1);
    row->addWidget(leading, 0, Qt::AlignVCenter);
    row->addWidget(panel, 0, Qt::AlignVCenter);
    row->addStretch(1);
}
