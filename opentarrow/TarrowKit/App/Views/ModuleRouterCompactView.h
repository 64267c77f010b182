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
class TarrowCompactHost;

// One compact slot: the active configuration's view for the slot in a TarrowCompactHost, with
// the chrome's metrics and typography, built anew each time the module host publishes a
// configuration. Main thread only; the host and the state outlive it.
class ModuleRouterCompactView final : public QWidget {
public:
    enum class Slot { leading, trailing };

    ModuleRouterCompactView(ModuleHost& moduleHost, AppState& appState, Slot slot, QWidget* parent = nullptr);
    ~ModuleRouterCompactView() override;

    TarrowCompactHost* host() const { return host_; }
    QSize sizeHint() const override;

private:
    void rebuild();

    ModuleHost& moduleHost_;
    AppState& appState_;
    Slot slot_;
    std::unique_ptr<TarrowEnvironment> environment_;
    TarrowCompactHost* host_ = nullptr;
    std::vector<Subscription> subscriptions_;
    std::optional<ModuleRouterRebuilds> rebuilds_;
};
