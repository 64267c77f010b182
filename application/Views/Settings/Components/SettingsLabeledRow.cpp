/*
 * Lays out a setting's label and its control side by side, with the label stretching so that the
 * control is pushed to the trailing edge.
 */
#include "Views/Settings/Components/SettingsLabeledRow.h"

#include "Views/Settings/Components/SettingsRowLabel.h"

#include <QHBoxLayout>
#include <QLabel>

SettingsLabeledRow::SettingsLabeledRow(std::string title, std::string detail, QWidget* control, QWidget* parent)
    : QWidget(parent), label_(new SettingsRowLabel(std::move(title), std::move(detail), this)), control_(control)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(label_, 1);
    // A null control is accepted: the row is then the label alone, and control() returns null.
    if (control_) {
        control_->setParent(this);
        layout->addWidget(control_, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void SettingsLabeledRow::hideDetail()
{
    label_->detail()->hide();
    label_->title()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}
