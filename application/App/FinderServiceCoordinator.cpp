/*
 * Sorts the requests that arrive on the channel. One installed handler looks at the first argument
 * and the argument count, then either passes files to the provider or runs one of the two panel
 * callbacks. The handler shares ownership of the provider, so a request in progress can't lose it
 * when a second start replaces the member.
 */
#include "App/FinderServiceCoordinator.h"

FinderServiceCoordinator::FinderServiceCoordinator(ServicesRequestChannel& channel) : channel_(channel) {}

FinderServiceCoordinator::~FinderServiceCoordinator()
{
    // Without a start no handler of this object was installed, so the channel is left as it is.
    if (serviceProvider_) {
        channel_.install(nullptr);
    }
}

void FinderServiceCoordinator::start(OrvaneServiceProvider::OnFiles onFiles,
                                     OrvaneServiceProvider::SourceResolver source, std::function<void()> onShowPanel,
                                     std::function<void()> onTogglePanel, LifetimeGuard::Watcher owner)
{
    serviceProvider_ = std::make_shared<OrvaneServiceProvider>(std::move(onFiles), std::move(source), owner);
    channel_.install([provider = serviceProvider_, onShowPanel = std::move(onShowPanel),
                      onTogglePanel = std::move(onTogglePanel),
                      owner](const std::vector<std::string>& arguments) -> std::optional<std::string> {
        // A panel request counts only when it stands alone; with a second argument the list is
        // treated as files below.
        const bool shows = arguments.size() == 1 && arguments.front() == ServicesRequestChannel::showPanelRequest;
        const bool toggles = arguments.size() == 1 && arguments.front() == ServicesRequestChannel::togglePanelRequest;
        if (!arguments.empty() && arguments.front() == ServicesRequestChannel::offerFilesRequest) {
            // The leading marker is cut off: marker, "/a", "/b" reaches the provider as "/a",
            // "/b". The marker alone gives an empty list, which the provider answers with its
            // no-files message.
            return provider->takeFiles({arguments.begin() + 1, arguments.end()},
                                       OrvaneServiceProvider::HandOver::offered);
        }
        if (!shows && !toggles) {
            return provider->takeFiles(arguments, OrvaneServiceProvider::HandOver::sent);
        }
        // The provider checks the owner itself for files; the panel callbacks need the check here.
        if (!owner.isAlive()) {
            return std::string(ServicesRequestChannel::closedMessage);
        }
        const auto& act = shows ? onShowPanel : onTogglePanel;
        if (act) {
            act();
        }
        return std::nullopt;
    });
}
