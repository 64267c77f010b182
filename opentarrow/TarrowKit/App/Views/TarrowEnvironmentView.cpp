#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include "TarrowKit/App/TarrowEnvironmentObserver.h"

TarrowEnvironmentView::TarrowEnvironmentView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    new TarrowEnvironmentObserver(this, [this](const TarrowEnvironmentValues&) {
        // Painting and measuring come later, when the environment holds the new values.
        updateGeometry();
        update();
    });
}
