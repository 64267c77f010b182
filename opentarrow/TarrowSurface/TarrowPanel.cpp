#include "TarrowSurface/TarrowPanel.h"

#include "TarrowSurface/TarrowContentFadeEffect.h"
#include "TarrowSurface/TarrowDragInterceptor.h"
#include "TarrowKit/TarrowPainting.h"

#include <QPalette>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

QVBoxLayout* makeFillingLayout(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

TarrowPanel::TarrowPanel(TarrowDragDestination* dragDestination)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
{
    setObjectName(QStringLiteral("opentarrow.panel"));
    setAccessibleName(QStringLiteral("Panel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAcceptDrops(true);

    container_ = new QWidget(this);
    makeFillingLayout(this)->addWidget(container_);
    contentHost_ = new QWidget(container_);
    makeFillingLayout(container_)->addWidget(contentHost_);
    makeFillingLayout(contentHost_);

    // Hosted widgets that accept drops would otherwise see a drag before the panel does:
    // the native window gets every drag event first and hands it to the widget below the
    // pointer.
    create();
    windowHandle()->installEventFilter(new TarrowDragInterceptor(dragDestination, this));
}

void TarrowPanel::setContentOpacity(double opacity)
{
    contentOpacity_ = std::clamp(opacity, 0.0, 1.0);
    if (contentOpacity_ >= 1) {
        // A fully opaque panel paints straight, without an offscreen pass.
        container_->setGraphicsEffect(nullptr);
        opacityEffect_ = nullptr;
        return;
    }
    if (!opacityEffect_) {
        opacityEffect_ = new TarrowContentFadeEffect(container_);
        container_->setGraphicsEffect(opacityEffect_);
    }
    opacityEffect_->setOpacity(contentOpacity_);
}

void TarrowPanel::setAppearance(std::optional<TarrowAppearance> appearance)
{
    setPalette(appearance ? tarrowChromePalette(*appearance) : QPalette());
}
