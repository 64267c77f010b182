#pragma once

#include "Domain/OrvaneInvocationMetadata.h"
#include "DoubleCopyKit/CopySourceApplication.h"
#include "OrvaneCore/OrvaneGenerationMetadata.h"

#include <optional>

// What is known about a copy when its preparation starts, handed back with the outcome.
struct PreparedContentContext {
    std::optional<CopySourceApplication> sourceApplication;
    OrvaneGenerationMetadata generationMetadata;
    OrvaneInvocationMetadata invocationMetadata;

    bool operator==(const PreparedContentContext&) const = default;
};
