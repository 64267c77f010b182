#include "TarrowCompactHost.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"

#include <QVBoxLayout>

TarrowCompactHost::TarrowCompactHost(AppState& appState, std::function<TarrowResolvedTheme(const AppState&)> theme,
                                     std::unique_ptr<QWidget> content, QWidget* parent)
    : QWidget(parent), appState_(appState), theme_(theme ? std::move(theme) : &TarrowResolvedTheme::live)
{
    TarrowEnvironmentValues values;
    values.appState = &appState_;
    values.theme = theme_(appState_);
    values.fontDesign = values.theme.fontDesign;
    environment_ = std::make_unique<TarrowEnvironment>(values, TarrowEnvironment::appState | TarrowEnvironment::theme
                                                                   | TarrowEnvironment::fontDesign);
    environment_->attachTo(this);

    content_ = content ? content.release() : new QWidget;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    setSizePolicy(content_->sizePolicy());

    // The state's fields are told before they hold their new values: resolve once they do.
    subscriptions_.push_back(appState_.observeWillChange([this] { scheduleResolve(); }));
    subscriptions_.push_back(TarrowSystemAppearance::shared().changes().sink([this](const auto&) { resolve(); }));
}

TarrowCompactHost::~TarrowCompactHost()
{
    subscriptions_.clear();
    // The content goes before the environment it sees.
    delete content_;
}

QSize TarrowCompactHost::sizeHint() const
{
    return content_->sizeHint();
}

void TarrowCompactHost::scheduleResolve()
{
    if (!resolvePending_) {
        resolvePending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { resolve(); }, Qt::QueuedConnection);
    }
}

void TarrowCompactHost::resolve()
{
    resolvePending_ = false;
    TarrowEnvironmentValues values = environment_->values.value();
    values.theme = theme_(appState_);
    values.fontDesign = values.theme.fontDesign;
    if (!(values == environment_->values.value())) {
        environment_->values = values;
    }
}
