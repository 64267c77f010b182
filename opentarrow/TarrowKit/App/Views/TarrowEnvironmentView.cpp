#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include "TarrowKit/App/TarrowEnvironment.h"

#include <QEvent>

TarrowEnvironmentView::TarrowEnvironmentView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

bool TarrowEnvironmentView::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        followEnvironment();
    }
    return QWidget::event(event);
}

void TarrowEnvironmentView::followEnvironment()
{
    TarrowEnvironment* environment = TarrowEnvironment::of(this);
    if (environment == followed_) {
        return;
    }
    followed_ = environment;
    subscription_ = environment ? environment->values.observe([this](const TarrowEnvironmentValues&) {
        // Painting and measuring come later, when the environment holds the new values.
        updateGeometry();
        update();
    })
                                : Subscription();
    updateGeometry();
    update();
}
