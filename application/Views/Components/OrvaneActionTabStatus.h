#pragma once

#include "Domain/OrvaneOutputPhase.h"

#include <string>

// What one action tab says of its action: whether its content is being prepared, its result
// generated, ready, failed or not generated. Preparing wins over the phase.
enum class OrvaneActionTabStatus { preparing, processing, result, failure, idle };

OrvaneActionTabStatus actionTabStatus(bool isPreparing, const OrvaneOutputPhase& phase);
// The spoken value: "Ready", "Selected, generating", …
std::string actionTabAccessibilityValue(OrvaneActionTabStatus status, bool isSelected);
