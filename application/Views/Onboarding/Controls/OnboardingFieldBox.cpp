#include "Views/Onboarding/Controls/OnboardingFieldBox.h"

#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Onboarding/Controls/OnboardingFocusRing.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

OnboardingFieldBox::OnboardingFieldBox(double cornerRadius, double fillOpacity, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius), fillOpacity_(fillOpacity)
{
}

void OnboardingFieldBox::setFocusField(QWidget* field)
{
    if (field_ != nullptr) {
        field_->removeEventFilter(this);
    }
    field_ = field;
    field->installEventFilter(this);
    update();
}

bool OnboardingFieldBox::showsFocus() const
{
    if (field_ == nullptr || !field_->hasFocus()) {
        return false;
    }
    const auto* button = dynamic_cast<const TarrowEnvironmentButton*>(field_.data());
    return button == nullptr || button->hasKeyboardFocus();
}

bool OnboardingFieldBox::eventFilter(QObject* watched, QEvent* event)
{
    // Painted once the field has taken the change in, so its keyboard focus is known.
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void OnboardingFieldBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = tarrowRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius_);
    painter.fillPath(shape, withOpacity(OnboardingPalette::primary, fillOpacity_));
    painter.setPen(QPen(OnboardingPalette::border, 1));
    painter.drawPath(shape);
    if (showsFocus()) {
        OnboardingFocusRing::paint(painter, rect(), cornerRadius_);
    }
}
