#pragma once

#include "TarrowKit/App/TarrowActivationPolicy.h"

#include <vector>

// An activation policy that records every change asked of it and accepts each one unless
// told to refuse.
class FakeActivationPolicy final : public TarrowActivationPolicy {
public:
    std::vector<Policy> applied;
    bool refuses = false;

    bool setPolicy(Policy policy) override
    {
        applied.push_back(policy);
        return !refuses;
    }
};
