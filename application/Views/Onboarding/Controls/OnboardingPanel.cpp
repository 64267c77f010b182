/*
 * Paints a rounded card behind a single content widget, which becomes the panel's child through
 * the layout.
 */
#include "Views/Onboarding/Controls/OnboardingPanel.h"

#include "TarrowKit/TarrowPainting.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

OnboardingPanel::OnboardingPanel(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(0);
}

// Deleting the old content also takes it out of the layout; passing null just empties the panel.
void OnboardingPanel::setContent(QWidget* content)
{
    delete content_;
    content_ = content;
    if (content_) {
        layout_->addWidget(content_);
    }
}

void OnboardingPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a point in, so the 1-point outline, centred on the path, stays inside the widget.
    const QPainterPath shape = tarrowRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius);
    painter.fillPath(shape, withOpacity(OnboardingPalette::primary, 0.04));
    painter.fillPath(shape, withOpacity(OnboardingPalette::panel, 0.72));
    painter.setPen(QPen(OnboardingPalette::border, 1));
    painter.drawPath(shape);
}
