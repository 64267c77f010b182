/*
 * Fills one compact slot with a host widget made from the active configuration. Each rebuild()
 * copies the metrics and typography into the environment, picks the leading or trailing builder,
 * and replaces the host widget as a whole. Configurations published later come in through
 * rebuilds_, which the constructor sets up after the first build.
 */
#include "ModuleRouterCompactView.h"

#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/Views/Compact/TarrowCompactHost.h"

#include <QVBoxLayout>

ModuleRouterCompactView::ModuleRouterCompactView(ModuleHost& moduleHost, AppState& appState, Slot slot, QWidget* parent)
    : QWidget(parent), moduleHost_(moduleHost), appState_(appState), slot_(slot)
{
    environment_ = std::make_unique<TarrowEnvironment>(TarrowEnvironmentValues::defaults(),
                                                       TarrowEnvironment::metrics | TarrowEnvironment::typography);
    environment_->attachTo(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    rebuilds_.emplace(this, moduleHost_, [this] { rebuild(); });
}

ModuleRouterCompactView::~ModuleRouterCompactView()
{
    rebuilds_.reset();
    subscriptions_.clear();
    // The view goes before the environment it sees.
    delete host_;
}

QSize ModuleRouterCompactView::sizeHint() const
{
    return host_->sizeHint();
}

void ModuleRouterCompactView::rebuild()
{
    const TarrowConfiguration& configuration = moduleHost_.configuration();
    TarrowEnvironmentValues values = environment_->values.value();
    values.metrics = configuration.metrics;
    values.typography = configuration.typography;
    // Set ahead of the builder call below, so the new view is built with the new metrics and
    // typography already in place.
    environment_->values = values;
    const TarrowViewBuilder& builder =
        slot_ == Slot::leading ? configuration.compactLeading : configuration.compactTrailing;
    delete host_;
    // A configuration without a builder for this slot still gets a host, with null content.
    host_ = new TarrowCompactHost(appState_, configuration.theme, builder ? builder() : nullptr);
    setSizePolicy(host_->sizePolicy());
    layout()->addWidget(host_);
    updateGeometry();
}
