#include "Views/Onboarding/OnboardingPlaceholderView.h"

#include <QKeyEvent>

OnboardingPlaceholderView::OnboardingPlaceholderView(OnboardingStep step, std::function<void()> onDismiss,
                                                     QWidget* parent)
    : QWidget(parent), step_(step), onDismiss_(std::move(onDismiss))
{
    setFocusPolicy(Qt::StrongFocus);
    // Presses fall through to the window, which moves itself when dragged.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OnboardingPlaceholderView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (onDismiss_) {
            onDismiss_();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}
