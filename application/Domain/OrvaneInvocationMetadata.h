#pragma once

#include "Domain/OrvanePresentation.h"
#include "Domain/OrvaneTriggerSource.h"

// How a generation was started and where its result is shown.
struct OrvaneInvocationMetadata {
    OrvaneTriggerSource trigger = OrvaneTriggerSource::doubleCopy;
    OrvanePresentation presentation = OrvanePresentation::floating;

    bool operator==(const OrvaneInvocationMetadata&) const = default;
};
