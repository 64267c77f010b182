#include "Views/Settings/Components/SettingsPage.h"

#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QVBoxLayout>

SettingsPage::SettingsPage(QWidget* parent)
    : QScrollArea(parent), content_(new QWidget), sections_(new QVBoxLayout(content_))
{
    setFrameShape(QFrame::NoFrame);
    // Tab goes from control to control; the page itself, nameless, is no stop (it still scrolls
    // to the control that takes the focus).
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFont(SettingsTextStyle::body());
    content_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    sections_->setContentsMargins(margin, margin, margin, margin);
    sections_->setSpacing(sectionSpacing);
    sections_->addStretch(1);
    setWidget(content_);
}

void SettingsPage::addSection(QWidget* section)
{
    sections_->insertWidget(sections_->count() - 1, section);
}

QWidget* SettingsPage::section(int index) const
{
    return sections_->itemAt(index)->widget();
}
