#pragma once

#include <exception>
#include <string>

// The sentence a person reads for a failed generation or preparation: for a missing
// API key, "Connect <provider> in AI Settings before generating a result."; for every
// other error of the system its own description. Callers leave out cancellations.
std::string orvaneErrorDescription(const std::exception_ptr& error);
