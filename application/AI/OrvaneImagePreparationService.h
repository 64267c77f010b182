#pragma once

#include "AI/ImagePreparing.h"
#include "AI/OrvaneModelFactory.h"

class AIRuntime;

// Turns an image into source text with one run of the AI runtime. The model is built
// before the request, so a connection that takes no images is reported even when the
// URL is bad too. Returns the whole answer without surrounding white space and
// newlines; a blank answer fails with ImagePreparationError::emptyResponse, a tool
// call and a run that ends without completion with AIProviderError. Other failures
// pass through unchanged. Main thread only.
class OrvaneImagePreparationService final : public ImagePreparing {
public:
    // The runtime must outlive the service and every preparation.
    OrvaneImagePreparationService(AIRuntime& runtime, OrvaneModelFactory modelFactory)
        : runtime_(runtime), modelFactory_(std::move(modelFactory))
    {
    }

    QCoro::Task<std::string> prepare(ImagePreparationRequest request, CancellationToken token) override;

private:
    AIRuntime& runtime_;
    OrvaneModelFactory modelFactory_;
};
