#pragma once

#include "Domain/AIConnectionOption.h"

#include <string>

class AIConfigurationStore;
class AppPreferencesStore;

// What the connection views ask of a connection, read from the stores at the moment of the
// call so a view that observes the stores shows fresh answers after every change.
namespace AIConnectionStatus {

// Whether the option can be used: a completed ChatGPT sign-in, or a saved key for the others.
// Drafts never count.
bool isConnected(AIConnectionOption option, const AIConfigurationStore& configuration);

// Whether the option's sign-in is running; only ChatGPT signs in.
bool isConnecting(AIConnectionOption option, const AIConfigurationStore& configuration);

// The display name of the option's chosen model, or the stored identifier itself when the
// option's list does not hold it.
std::string modelDisplayName(AIConnectionOption option, const AppPreferencesStore& preferences,
                             const AIConfigurationStore& configuration);

} // namespace AIConnectionStatus
