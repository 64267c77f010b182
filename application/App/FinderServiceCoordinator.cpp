#include "App/FinderServiceCoordinator.h"

FinderServiceCoordinator::FinderServiceCoordinator(ServicesRequestChannel& channel) : channel_(channel) {}

FinderServiceCoordinator::~FinderServiceCoordinator()
{
    if (serviceProvider_) {
        channel_.install(nullptr);
    }
}

void FinderServiceCoordinator::start(OrvaneServiceProvider::OnFiles onFiles,
                                     OrvaneServiceProvider::SourceResolver source, LifetimeGuard::Watcher owner)
{
    serviceProvider_ = std::make_shared<OrvaneServiceProvider>(std::move(onFiles), std::move(source), std::move(owner));
    channel_.install([provider = serviceProvider_](const std::vector<std::string>& arguments) {
        return provider->summarizeFiles(arguments);
    });
}
