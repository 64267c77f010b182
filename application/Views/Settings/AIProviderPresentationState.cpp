#include "Views/Settings/AIProviderPresentationState.h"

#include "Services/AIConnectionOptionSelection.h"
#include "Services/AIConfigurationStore.h"
#include "Views/Settings/AIConnectionStatus.h"

AIProviderPresentationState presentationState(AIConnectionOption option, const AppPreferencesStore& preferences,
                                              const AIConfigurationStore& configuration)
{
    const bool connected = AIConnectionStatus::isConnected(option, configuration);
    if (configuration.lockedConnections().contains(option)) {
        return connectionOption(preferences) == option ? AIProviderPresentationState::defaultLocked
                                                       : AIProviderPresentationState::locked;
    }
    if (connectionOption(preferences) == option) {
        return connected ? AIProviderPresentationState::inUse : AIProviderPresentationState::defaultNeedsSetup;
    }
    if (connected) {
        return AIProviderPresentationState::connected;
    }
    return AIConnectionStatus::isConnecting(option, configuration) ? AIProviderPresentationState::connecting
                                                                   : AIProviderPresentationState::notConfigured;
}
