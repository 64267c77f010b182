/*
 * Holds one accessory widget and the environment it reads its state, services and theme from. Two
 * paths keep them current: a configuration from the module host runs rebuild(), which replaces the
 * widget, while a state or system appearance change runs only resolve(), which updates the
 * environment and leaves the widget in place. Sizes are passed through from the widget and are
 * zero without one.
 */
#include "ModuleRouterAttachedAccessoryView.h"

#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "TarrowKit/App/AppState.h"

#include <QVBoxLayout>

ModuleRouterAttachedAccessoryView::ModuleRouterAttachedAccessoryView(ModuleHost& moduleHost, AppState& appState,
                                                                     QWidget* parent)
    : QWidget(parent), moduleHost_(moduleHost), appState_(appState)
{
    TarrowEnvironmentValues values;
    values.appState = &appState_;
    environment_ = std::make_unique<TarrowEnvironment>(
        values, TarrowEnvironment::appState | TarrowEnvironment::appServices | TarrowEnvironment::theme);
    environment_->attachTo(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    rebuilds_.emplace(this, moduleHost_, [this] { rebuild(); });
    // The state's fields are told before they hold their new values: resolve once they do.
    subscriptions_.push_back(appState_.observeWillChange([this] { scheduleResolve(); }));
    subscriptions_.push_back(TarrowSystemAppearance::shared().changes().sink([this](const auto&) { resolve(); }));
}

ModuleRouterAttachedAccessoryView::~ModuleRouterAttachedAccessoryView()
{
    // Callbacks stop first, so that none can rebuild or resolve while the content is being torn
    // down.
    rebuilds_.reset();
    subscriptions_.clear();
    // The view goes before the environment it sees.
    delete content_;
}

QSize ModuleRouterAttachedAccessoryView::sizeHint() const
{
    if (!content_) {
        return {0, 0};
    }
    const QSize hint = content_->sizeHint();
    // A hint of 300 by 40 from content that needs a height of 60 at width 300 becomes 300 by 60.
    return {hint.width(), content_->hasHeightForWidth() ? content_->heightForWidth(hint.width()) : hint.height()};
}

int ModuleRouterAttachedAccessoryView::heightForWidth(int width) const
{
    return content_ ? content_->heightForWidth(width) : 0;
}

void ModuleRouterAttachedAccessoryView::rebuild()
{
    // Resolved before the builder runs, so the new content finds the new configuration's services
    // and theme from the start.
    resolve();
    delete content_;
    content_ = nullptr;
    const TarrowConfiguration& configuration = moduleHost_.configuration();
    if (configuration.attachedAccessory && configuration.attachedAccessory->content) {
        std::unique_ptr<QWidget> content = configuration.attachedAccessory->content();
        if (content) {
            content_ = content.release();
            setSizePolicy(content_->sizePolicy());
            layout()->addWidget(content_);
        }
    }
    updateGeometry();
}

void ModuleRouterAttachedAccessoryView::scheduleResolve()
{
    // Several state changes before the event loop runs again share one queued resolve().
    if (!resolvePending_) {
        resolvePending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { resolve(); }, Qt::QueuedConnection);
    }
}

void ModuleRouterAttachedAccessoryView::resolve()
{
    resolvePending_ = false;
    const TarrowConfiguration& configuration = moduleHost_.configuration();
    TarrowEnvironmentValues values = environment_->values.value();
    values.appServices =
        moduleHost_.activeServices() ? moduleHost_.activeServices() : AppServices::environmentDefault();
    values.theme = configuration.theme ? configuration.theme(appState_) : TarrowResolvedTheme::live(appState_);
    // Assigned only on a real difference, so a state change that leaves services and theme equal
    // does not touch the environment.
    if (!(values == environment_->values.value())) {
        environment_->values = values;
    }
}
