#pragma once

#include "OrvaneCore/OrvaneHistoryItem.h"
#include "OrvaneCore/OrvaneOutput.h"

// One request to save a finished result through a plug-in: the history item and one of its
// outputs.
struct OrvanePluginExecution {
    OrvaneHistoryItem item;
    OrvaneOutput output;

    bool operator==(const OrvanePluginExecution&) const = default;
};
