#include "App/FinderServiceCoordinator.h"

FinderServiceCoordinator::FinderServiceCoordinator(ServicesRequestChannel& channel) : channel_(channel) {}

void FinderServiceCoordinator::start(OrvaneServiceProvider::OnFiles onFiles,
                                     OrvaneServiceProvider::SourceResolver source)
{
    serviceProvider_ = std::make_shared<OrvaneServiceProvider>(std::move(onFiles), std::move(source));
    channel_.install([provider = serviceProvider_](const std::vector<std::string>& arguments) {
        return provider->summarizeFiles(arguments);
    });
}
