#include "App/FinderServiceCoordinator.h"

FinderServiceCoordinator::FinderServiceCoordinator(ServicesRequestChannel& channel) : channel_(channel) {}

FinderServiceCoordinator::~FinderServiceCoordinator()
{
    if (serviceProvider_) {
        channel_.install(nullptr);
    }
}

void FinderServiceCoordinator::start(OrvaneServiceProvider::OnFiles onFiles,
                                     OrvaneServiceProvider::SourceResolver source, std::function<void()> onShowPanel,
                                     LifetimeGuard::Watcher owner)
{
    serviceProvider_ = std::make_shared<OrvaneServiceProvider>(std::move(onFiles), std::move(source), owner);
    channel_.install([provider = serviceProvider_, onShowPanel = std::move(onShowPanel),
                      owner](const std::vector<std::string>& arguments) -> std::optional<std::string> {
        if (arguments.size() != 1 || arguments.front() != ServicesRequestChannel::showPanelRequest) {
            return provider->summarizeFiles(arguments);
        }
        if (!owner.isAlive()) {
            return std::string(ServicesRequestChannel::closedMessage);
        }
        onShowPanel();
        return std::nullopt;
    });
}
