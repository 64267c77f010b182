#pragma once

#include "App/OrvaneServiceProvider.h"
#include "App/ServicesRequestChannel.h"

#include <memory>

// Installs the provider of files sent from the file manager on the application's request
// channel, and keeps it for the life of the process. Main thread only.
class FinderServiceCoordinator {
public:
    explicit FinderServiceCoordinator(ServicesRequestChannel& channel);

    // A second call replaces the provider.
    void start(OrvaneServiceProvider::OnFiles onFiles, OrvaneServiceProvider::SourceResolver source);

private:
    ServicesRequestChannel& channel_;
    std::shared_ptr<OrvaneServiceProvider> serviceProvider_;
};
