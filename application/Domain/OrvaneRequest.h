#pragma once

#include "Domain/OrvaneInvocationMetadata.h"
#include "DoubleCopyKit/CopyMetadata.h"
#include "OrvaneCore/OrvaneGenerationMetadata.h"
#include "Support/Date.h"
#include "Support/Uuid.h"

#include <string>

// One generation of one result. The source text is kept exactly as given.
struct OrvaneRequest {
    Uuid itemID;
    std::string sourceText;
    CopyMetadata metadata;
    OrvaneGenerationMetadata generationMetadata;
    OrvaneInvocationMetadata invocationMetadata;
    Date requestedAt;

    bool operator==(const OrvaneRequest&) const = default;
};
