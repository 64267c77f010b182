#include "Views/Components/OrvaneActionTabStatus.h"

OrvaneActionTabStatus actionTabStatus(bool isPreparing, const OrvaneOutputPhase& phase)
{
    if (isPreparing) {
        return OrvaneActionTabStatus::preparing;
    }
    if (std::holds_alternative<OrvaneOutputPhase::Processing>(phase.value)) {
        return OrvaneActionTabStatus::processing;
    }
    if (std::holds_alternative<OrvaneOutputPhase::Result>(phase.value)) {
        return OrvaneActionTabStatus::result;
    }
    if (std::holds_alternative<OrvaneOutputPhase::Failure>(phase.value)) {
        return OrvaneActionTabStatus::failure;
    }
    return OrvaneActionTabStatus::idle;
}

std::string actionTabAccessibilityValue(OrvaneActionTabStatus status, bool isSelected)
{
    switch (status) {
    case OrvaneActionTabStatus::preparing: return isSelected ? "Selected, preparing" : "Preparing";
    case OrvaneActionTabStatus::processing: return isSelected ? "Selected, generating" : "Generating";
    case OrvaneActionTabStatus::result: return isSelected ? "Selected, ready" : "Ready";
    case OrvaneActionTabStatus::failure: return isSelected ? "Selected, failed" : "Failed";
    case OrvaneActionTabStatus::idle: return isSelected ? "Selected, not generated" : "Not generated";
    }
    return {};
}
