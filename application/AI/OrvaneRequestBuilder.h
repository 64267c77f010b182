#pragma once

#include "AIRuntimeKit/AIModelRequest.h"
#include "Domain/OrvaneRequest.h"

#include <string>

// Turns the application's requests into model requests: a system message with the
// fixed instructions, one user message, a text answer and no tools. Holds no state.
struct OrvaneRequestBuilder {
    OrvaneRequestBuilder() = delete;

    // The summary or translation prompt, chosen by the case of the request's prompt
    // preferences, for its source text (unexamined) and copy metadata. The composer's
    // errors pass through unchanged.
    static AIModelRequest generationRequest(const OrvaneRequest& request);

    // The image-preparation prompt for an image given as a data URL, which is carried
    // unchanged after the user prompt. Throws AIProviderError::invalidRequest ("The
    // prepared image URL is invalid.") when the text is not an absolute URL.
    static AIModelRequest imagePreparationRequest(const std::string& imageDataURL);
};
