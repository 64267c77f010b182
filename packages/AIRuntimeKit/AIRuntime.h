#pragma once

#include "AIRuntimeKit/AIModel.h"
#include "AIRuntimeKit/AIModelRequest.h"
#include "AIRuntimeKit/AIRunEvent.h"
#include "Support/AsyncStream.h"
#include "Support/CancellationToken.h"

#include <memory>

// Runs a model for a request. The run's stream keeps the rules of AIModel::stream:
// it returns at once, buffers without limit and ends exactly once; stopping it, or
// cancelling `parent`, stops the model's stream as well. The run keeps `model` alive
// until it ends.
class AIRuntime {
public:
    virtual ~AIRuntime() = default;

    virtual AsyncStream<AIRunEvent> run(AIModelRequest request, std::shared_ptr<AIModel> model,
                                        const CancellationToken& parent) = 0;
};
