#pragma once

#include "App/OrvaneServiceProvider.h"
#include "Ports/ServicesRequestChannel.h"

#include <functional>
#include <memory>

// Installs the provider of files handed over from the file manager on the application's request
// channel, and keeps it until it goes, when it takes the channel's handler back (the channel
// may outlive it). A second start's show request goes to `onShowPanel` instead, and a toggle
// request (`orvane --toggle-panel`) to `onTogglePanel`. Main thread only.
class FinderServiceCoordinator {
public:
    explicit FinderServiceCoordinator(ServicesRequestChannel& channel);
    FinderServiceCoordinator(const FinderServiceCoordinator&) = delete;
    FinderServiceCoordinator& operator=(const FinderServiceCoordinator&) = delete;
    ~FinderServiceCoordinator();

    // A second call replaces the provider. `owner` watches what the handlers and the resolver act
    // on; once it is gone every request is answered with the channel's closing message.
    void start(OrvaneServiceProvider::OnFiles onFiles, OrvaneServiceProvider::SourceResolver source,
               std::function<void()> onShowPanel, std::function<void()> onTogglePanel, LifetimeGuard::Watcher owner);

private:
    ServicesRequestChannel& channel_;
    std::shared_ptr<OrvaneServiceProvider> serviceProvider_;
};
