#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/Views/ModuleRouterRebuilds.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class AppState;
class ModuleHost;

// The attached accessory: the active configuration's accessory content, seeing the shell state,
// the module's services and the theme resolved for the state, built anew each time the module
// host publishes a configuration; empty while the configuration has no accessory. Main thread
// only; the host and the state outlive it.
class ModuleRouterAttachedAccessoryView final : public QWidget {
public:
    ModuleRouterAttachedAccessoryView(ModuleHost& moduleHost, AppState& appState, QWidget* parent = nullptr);
    ~ModuleRouterAttachedAccessoryView() override;

    const TarrowEnvironment& environment() const { return *environment_; }
    // The accessory's view, or none.
    QWidget* content() const { return content_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return content_ && content_->hasHeightForWidth(); }
    int heightForWidth(int width) const override;

private:
    void rebuild();
    void scheduleResolve();
    void resolve();

    ModuleHost& moduleHost_;
    AppState& appState_;
    std::unique_ptr<TarrowEnvironment> environment_;
    QWidget* content_ = nullptr;
    std::vector<Subscription> subscriptions_;
    std::optional<ModuleRouterRebuilds> rebuilds_;
    bool resolvePending_ = false;
};
