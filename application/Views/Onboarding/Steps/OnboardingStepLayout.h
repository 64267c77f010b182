#pragma once

#include <QHBoxLayout>
#include <QWidget>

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
