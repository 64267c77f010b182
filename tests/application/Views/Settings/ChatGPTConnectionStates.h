/*
 * Holds ready-made connected, connecting and disconnected states, inline so that all test files
 * share one object of each.
 */
#pragma once

#include "Domain/ChatGPTConnectionState.h"

inline const ChatGPTConnectionState signedIn{ChatGPTConnectionState::Connected{"person@example.com", "plus"}};
inline const ChatGPTConnectionState signingIn{ChatGPTConnectionState::Connecting{}};
inline const ChatGPTConnectionState signedOut{ChatGPTConnectionState::Disconnected{}};
