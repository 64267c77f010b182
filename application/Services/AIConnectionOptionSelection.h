#pragma once

#include "Domain/AIConnectionOption.h"

class AppPreferencesStore;

// The connection the preferences describe (the authentication method counts only
// for OpenAI).
AIConnectionOption connectionOption(const AppPreferencesStore& preferences);

// Writes the option's provider and then, for the two OpenAI options, its
// authentication method; both are written even when unchanged. Choosing another
// provider leaves the OpenAI authentication method as it was.
void activate(AIConnectionOption option, AppPreferencesStore& preferences);
