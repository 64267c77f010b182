#pragma once

#include "App/OrvaneServiceProvider.h"
#include "App/ServicesRequestChannel.h"

#include <memory>

// Installs the provider of files sent from the file manager on the application's request
// channel, and keeps it until it goes, when it takes the channel's handler back (the channel
// may outlive it). Main thread only.
class FinderServiceCoordinator {
public:
    explicit FinderServiceCoordinator(ServicesRequestChannel& channel);
    FinderServiceCoordinator(const FinderServiceCoordinator&) = delete;
    FinderServiceCoordinator& operator=(const FinderServiceCoordinator&) = delete;
    ~FinderServiceCoordinator();

    // A second call replaces the provider. `owner` watches what the handler and the resolver act on.
    void start(OrvaneServiceProvider::OnFiles onFiles, OrvaneServiceProvider::SourceResolver source,
               LifetimeGuard::Watcher owner);

private:
    ServicesRequestChannel& channel_;
    std::shared_ptr<OrvaneServiceProvider> serviceProvider_;
};
