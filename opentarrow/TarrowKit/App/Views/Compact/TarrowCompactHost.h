#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowResolvedTheme.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class AppState;

// Hosts a view in a compact slot: puts the shell state, the theme resolved for it and the
// theme's font design into the view's environment, resolving the theme again after every change
// of the shell state and of the desktop's appearance. Main thread only; the state outlives it.
class TarrowCompactHost final : public QWidget {
public:
    TarrowCompactHost(AppState& appState, std::function<TarrowResolvedTheme(const AppState&)> theme,
                      std::unique_ptr<QWidget> content, QWidget* parent = nullptr);
    ~TarrowCompactHost() override;

    const TarrowEnvironment& environment() const { return *environment_; }
    QWidget* content() const { return content_; }
    QSize sizeHint() const override;

private:
    void scheduleResolve();
    void resolve();

    AppState& appState_;
    std::function<TarrowResolvedTheme(const AppState&)> theme_;
    std::unique_ptr<TarrowEnvironment> environment_;
    QWidget* content_;
    std::vector<Subscription> subscriptions_;
    bool resolvePending_ = false;
};
