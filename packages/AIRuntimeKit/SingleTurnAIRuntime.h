#pragma once

#include "AIRuntimeKit/AIRuntime.h"

// Makes exactly one model call per run and streams the answer on: each text delta,
// tool call and usage as it arrives, then one AIRunResult holding the accumulated
// assistant message, the model's completion and its last usage. The request goes to
// the model unchanged. The model's errors pass through unchanged; a model stream that
// ends without a completion fails the run with `incompleteResponse`; a stopped run ends
// with CancellationError. Holds nothing between runs.
class SingleTurnAIRuntime final : public AIRuntime {
public:
    AsyncStream<AIRunEvent> run(AIModelRequest request, std::shared_ptr<AIModel> model,
                                const CancellationToken& parent) override;
};
